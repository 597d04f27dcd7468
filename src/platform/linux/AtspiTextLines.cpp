#include "platform/linux/AtspiTextLines.h"

#include <atspi/atspi-constants.h>

#include <algorithm>

namespace plim {

namespace {

// A text of a million lines is not walked to its end; the caller's deadline usually stops it
// sooner.
constexpr std::size_t longestLineWalk = 1'000'000;

} // namespace

AXResult<AtspiTextLines::Line> AtspiTextLines::lineAt(AtspiObject& object, std::int64_t offset)
{
    const AtspiBus::Reply reply = object.call(AtspiObject::textInterface, QStringLiteral("GetTextAtOffset"),
        { int(offset), uint(ATSPI_TEXT_BOUNDARY_LINE_START) });
    if (!reply.ok()) {
        return reply.error;
    }
    if (reply.arguments.size() < 3) {
        return AXError::failure;
    }
    return AtspiTextLines::Line { reply.arguments[1].toInt(), reply.arguments[2].toInt() };
}

AtspiTextLines::Walk& AtspiTextLines::walkFor(AtspiObject& object, const QString& text, std::int64_t length)
{
    const auto same = [&](const Walk& walk) {
        return walk.busName == object.busName() && walk.path == object.path();
    };
    const auto found = std::find_if(m_walks.begin(), m_walks.end(), same);
    if (found != m_walks.end()) {
        Walk kept = std::move(*found);
        m_walks.erase(found);
        // A changed text lays its lines out anew.
        if (kept.text == text && kept.length == length) {
            m_walks.push_front(std::move(kept));
            return m_walks.front();
        }
    }
    m_walks.push_front(Walk { object.busName(), object.path(), text, length, {}, std::nullopt, false, std::nullopt });
    if (m_walks.size() > textsKept) {
        m_walks.pop_back();
    }
    return m_walks.front();
}

AXError AtspiTextLines::walkUntil(
    AtspiObject& object, Walk& walk, const std::function<bool(const Walk&)>& enough)
{
    const std::int64_t length = walk.length;
    while (!walk.complete && !enough(walk) && walk.lines.size() < longestLineWalk) {
        if (!walk.pending) {
            const AXResult<Line> first = lineAt(object, 0);
            if (!first.ok()) {
                return first.error();
            }
            walk.pending = first.value();
        }
        const Line current = *walk.pending;
        if (current.end >= length) {
            walk.lines.push_back(Line { current.start, length });
            walk.complete = true;
            break;
        }
        // Toolkits differ in whether the line they give holds its break: when asking at a line's
        // end gives the same line again, the next line starts one character further.
        std::int64_t nextStart = std::max(current.end, current.start + 1);
        AXResult<Line> next = lineAt(object, nextStart);
        if (next.ok() && next.value().start <= current.start) {
            nextStart = current.end + 1;
            next = nextStart < length ? lineAt(object, nextStart) : AXResult<Line>(Line { length, length });
        }
        if (!next.ok()) {
            return next.error();
        }
        walk.lines.push_back(Line { current.start, nextStart });
        if (nextStart >= length) {
            walk.complete = true;
            break;
        }
        Line upcoming = next.value();
        if (upcoming.start < nextStart) {
            upcoming = Line { nextStart, std::max(upcoming.end, nextStart) };
        }
        walk.pending = upcoming;
    }
    return AXError::success;
}

AXResult<std::pair<int, AtspiTextLines::Line>> AtspiTextLines::lineHolding(
    AtspiObject& object, const QString& text, std::int64_t length, std::int64_t offset)
{
    Walk& walk = walkFor(object, text, length);
    const AXError walked = walkUntil(object, walk, [offset](const Walk& so) {
        return !so.lines.empty() && so.lines.back().end > offset;
    });
    if (walked != AXError::success) {
        return walked;
    }
    for (std::size_t number = 0; number < walk.lines.size(); ++number) {
        const Line& span = walk.lines[number];
        if ((offset >= span.start && offset < span.end) || (span.end >= length && offset >= span.start)) {
            return std::pair { int(number), span };
        }
    }
    return AXError::illegalArgument;
}

AXResult<AtspiTextLines::Line> AtspiTextLines::line(
    AtspiObject& object, const QString& text, std::int64_t length, int number)
{
    if (number < 0) {
        return AXError::illegalArgument;
    }
    Walk& walk = walkFor(object, text, length);
    const AXError walked = walkUntil(
        object, walk, [number](const Walk& so) { return so.lines.size() > std::size_t(number); });
    if (walked != AXError::success) {
        return walked;
    }
    if (std::size_t(number) >= walk.lines.size()) {
        return AXError::illegalArgument;
    }
    return walk.lines[std::size_t(number)];
}

std::optional<std::optional<AtspiStackedLines::Facts>> AtspiTextLines::stackedFacts(
    AtspiObject& object, const QString& text, std::int64_t length)
{
    return walkFor(object, text, length).stacked;
}

void AtspiTextLines::setStackedFacts(AtspiObject& object, const QString& text, std::int64_t length,
    std::optional<AtspiStackedLines::Facts> facts)
{
    walkFor(object, text, length).stacked = facts;
}

} // namespace plim
