/*
 * Keeps long text from being put out twice by swapping a repeat for a short pointer. Each line
 * passes through admit, which searches the starts remembered so far and adds a new one only when
 * none is found. The search slides a window of every known start length over the line and looks
 * each piece up by hash. The list of starts, the hash index and the length table therefore have to
 * grow together.
 */
#include "capture/parser/ContainerParserSeenLines.h"

#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

#include <QHashFunctions>
#include <QStringList>
#include <QStringView>

#include <algorithm>

namespace plim::ContainerParser {

namespace {

constexpr int pointerWords = 5;

QString trimmedHorizontally(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto horizontal = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && horizontal(text[begin])) {
        ++begin;
    }
    while (end > begin && horizontal(text[end - 1])) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

} // namespace

std::ptrdiff_t SeenLines::earliestStartIn(const QString& line) const
{
    std::ptrdiff_t earliest = -1;
    const QStringView view(line);
    for (const auto& [length, count] : m_lengths) {
        (void)count;
        for (qsizetype position = 0; position + length <= view.size(); ++position) {
            const QStringView piece = view.sliced(position, length);
            // Different texts can share a hash, so a candidate counts only once its text also
            // equals the piece.
            const auto [first, last] = m_byHash.equal_range(qHash(piece));
            for (auto it = first; it != last; ++it) {
                const auto index = static_cast<std::ptrdiff_t>(it->second);
                if ((earliest < 0 || index < earliest) && QStringView(m_starts[it->second]) == piece) {
                    earliest = index;
                }
            }
        }
    }
    return earliest;
}

QString SeenLines::admit(const QString& line)
{
    if (characterCount(line) < startLength) {
        return line;
    }
    const std::ptrdiff_t found = earliestStartIn(line);
    if (found >= 0) {
        const QString& start = m_starts[static_cast<std::size_t>(found)];
        const qsizetype at = line.indexOf(start);
        const QStringList words = line.sliced(at).split(u' ', Qt::SkipEmptyParts);
        const QStringList taken = words.mid(0, pointerWords);
        // Trimming can only drop leading blanks, since the text ends in "…".
        return trimmedHorizontally(
            line.left(at) + QStringLiteral("↪ ") + taken.join(u' ') + QStringLiteral("…"));
    }
    QString start = graphemePrefix(line, startLength);
    // The index is the list's size before the push, and the later move empties start, so this
    // order matters.
    m_byHash.emplace(qHash(QStringView(start)), m_starts.size());
    ++m_lengths[start.size()];
    m_starts.push_back(std::move(start));
    return line;
}

} // namespace plim::ContainerParser
