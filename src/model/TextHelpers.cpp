#include "model/TextHelpers.h"

#include <QTextBoundaryFinder>

namespace plim {

bool isWhiteSpace(char32_t scalar)
{
    // Spelled out rather than taken from QChar so that the set does not move with the Unicode
    // version of the Qt build (U+180E left it in Unicode 6.3).
    switch (scalar) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return scalar >= 0x2000 && scalar <= 0x200A;
    }
}

namespace {

// Every white-space scalar lies in the basic plane, so one UTF-16 unit decides; a surrogate is
// never white space.
bool isWhiteSpaceUnit(QChar unit)
{
    return isWhiteSpace(unit.unicode());
}

} // namespace

QString collapsingWhitespace(QStringView text)
{
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    bool separatorPending = false;
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = text.sliced(start, end - start);
        start = end;
        if (isWhiteSpaceUnit(character.front())) {
            separatorPending = !out.isEmpty();
            continue;
        }
        if (separatorPending) {
            out.append(QChar(u' '));
            separatorPending = false;
        }
        out.append(character);
    }
    return out;
}

std::optional<QString> trimmedOrNil(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpaceUnit(text[begin])) {
        ++begin;
    }
    while (end > begin && isWhiteSpaceUnit(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        return std::nullopt;
    }
    return text.sliced(begin, end - begin).toString();
}

qsizetype graphemeCount(QStringView text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

qsizetype graphemePrefixLength(QStringView text, qsizetype count)
{
    if (count <= 0) {
        return 0;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype position = 0;
    for (qsizetype taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1) {
            break;
        }
        position = next;
    }
    return position;
}

QString graphemePrefix(QStringView text, qsizetype count)
{
    return text.first(graphemePrefixLength(text, count)).toString();
}

} // namespace plim
