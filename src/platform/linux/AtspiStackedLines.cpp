#include "platform/linux/AtspiStackedLines.h"

#include <cmath>

namespace plim {

namespace {

// Tops closer than this are the same height.
constexpr double sameHeight = 0.5;

} // namespace

AtspiStackedLines::AtspiStackedLines(Facts facts, Position position)
    : m_facts(facts)
    , m_position(position)
{
}

bool AtspiStackedLines::looksStacked(
    std::int64_t offsetAtPoint, const Rect& firstCharacter, const Rect& laterParagraph)
{
    return offsetAtPoint < 0 && firstCharacter.height() > 0 && laterParagraph.height() > 0
        && std::fabs(laterParagraph.minY() - firstCharacter.minY()) < sameHeight;
}

void AtspiStackedLines::addLine(bool startsParagraph)
{
    if (m_offsets.empty()) {
        m_offsets.push_back(0);
        return;
    }
    m_offsets.push_back(m_offsets.back() + (startsParagraph ? m_facts.lineStep : m_facts.wrapStep));
}

int AtspiStackedLines::linesAbove() const
{
    // The toolkit takes the scrolled lines off the first line's top as pixels; a first line
    // reported below the frame's top is the frame's own margin, not a scroll.
    const double scrolled = std::round(m_position.frameTop - m_position.firstCharacterTop);
    return scrolled > 0 ? int(scrolled) : 0;
}

std::optional<double> AtspiStackedLines::top(int line) const
{
    const int above = linesAbove();
    if (line < 0 || line >= lineCount() || above >= lineCount()) {
        return std::nullopt;
    }
    // The view's first line stands where the first line would stand unscrolled.
    const double viewTop = m_position.firstCharacterTop + above;
    return viewTop + m_offsets[std::size_t(line)] - m_offsets[std::size_t(above)];
}

std::optional<int> AtspiStackedLines::lineAt(double y) const
{
    std::optional<int> found;
    for (int line = 0; line < lineCount(); ++line) {
        const std::optional<double> lineTop = top(line);
        if (!lineTop) {
            return std::nullopt;
        }
        if (*lineTop > y) {
            break;
        }
        found = line;
    }
    if (!found || y >= *top(*found) + m_facts.lineStep) {
        return std::nullopt;
    }
    return found;
}

} // namespace plim
