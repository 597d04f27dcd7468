#include "platform/linux/AtspiTextReader.h"

#include <atspi/atspi-constants.h>

#include <QStringList>

#include <algorithm>

namespace plim::AtspiTextReader {

namespace {

// A text of a million lines is not walked to its end; the deadline usually stops it sooner.
constexpr int longestLineWalk = 1'000'000;

struct Line {
    std::int64_t start = 0;
    std::int64_t end = 0;
};

AXResult<Line> lineAt(AtspiObject& object, std::int64_t offset)
{
    const AtspiBus::Reply reply = object.call(AtspiObject::textInterface, QStringLiteral("GetTextAtOffset"),
        { int(offset), uint(ATSPI_TEXT_BOUNDARY_LINE_START) });
    if (!reply.ok()) {
        return reply.error;
    }
    if (reply.arguments.size() < 3) {
        return AXError::failure;
    }
    return Line { reply.arguments[1].toInt(), reply.arguments[2].toInt() };
}

// Calls `visit` with each line from the first on, as the span from its start to the next line's
// start (so with its line break), until `visit` returns true. Toolkits differ in whether the line
// they give holds its break: when asking at a line's end gives the same line again, the next line
// starts one character further.
template <typename Visit> AXError walkLines(AtspiObject& object, std::int64_t length, Visit visit)
{
    AXResult<Line> line = lineAt(object, 0);
    for (int number = 0; number < longestLineWalk; ++number) {
        if (!line.ok()) {
            return line.error();
        }
        const Line current = line.value();
        if (current.end >= length) {
            return visit(number, Line { current.start, length }) ? AXError::success
                                                                 : AXError::illegalArgument;
        }
        std::int64_t nextStart = std::max(current.end, current.start + 1);
        AXResult<Line> next = lineAt(object, nextStart);
        if (next.ok() && next.value().start <= current.start) {
            nextStart = current.end + 1;
            next = nextStart < length ? lineAt(object, nextStart) : AXResult<Line>(Line { length, length });
        }
        if (visit(number, Line { current.start, nextStart })) {
            return AXError::success;
        }
        if (nextStart >= length) {
            return AXError::illegalArgument;
        }
        line = std::move(next);
        if (line.ok() && line.value().start < nextStart) {
            line = Line { nextStart, std::max(line.value().end, nextStart) };
        }
    }
    return AXError::illegalArgument;
}

} // namespace

AXResult<AXValue> read(AtspiObject& object, const QString& attribute, const AXValue& parameter)
{
    static const QStringList known { QStringLiteral("AXStringForRange"), QStringLiteral("AXBoundsForRange"),
        QStringLiteral("AXRangeForPosition"), QStringLiteral("AXLineForIndex"),
        QStringLiteral("AXRangeForLine") };
    if (!known.contains(attribute) || !object.implements(AtspiObject::textInterface)) {
        const AXError alive = object.check();
        return alive != AXError::success ? alive : AXError::parameterizedAttributeUnsupported;
    }
    // No separate look at whether the object is still there: the call for its text tells.
    const AXResult<AtspiTextOffsets> text = object.text();
    if (!text.ok()) {
        return text.error();
    }
    const AtspiTextOffsets& offsets = text.value();
    const std::optional<AXRange> range = parameter.asRange();
    const std::optional<double> number = parameter.asNumber();

    if (attribute == QLatin1String("AXStringForRange") && range) {
        if (!offsets.fromUtf16(*range)) {
            return AXError::illegalArgument;
        }
        return AXValue::fromString(offsets.text().mid(range->location, range->length));
    }
    if (attribute == QLatin1String("AXBoundsForRange") && range) {
        const auto span = offsets.fromUtf16(*range);
        if (!span) {
            return AXError::illegalArgument;
        }
        if (span->first == span->second) {
            const AtspiBus::Reply reply = object.call(AtspiObject::textInterface,
                QStringLiteral("GetCharacterExtents"), { int(span->first), uint(ATSPI_COORD_TYPE_SCREEN) });
            const std::optional<Rect> cell = reply.ok() ? AtspiWire::rect(reply.arguments) : std::nullopt;
            if (!cell) {
                return reply.ok() ? AXError::failure : reply.error;
            }
            return AXValue::fromRect(Rect(cell->minX(), cell->minY(), 0, cell->height()));
        }
        const AtspiBus::Reply reply
            = object.call(AtspiObject::textInterface, QStringLiteral("GetRangeExtents"),
                { int(span->first), int(span->second), uint(ATSPI_COORD_TYPE_SCREEN) });
        const std::optional<Rect> bounds = reply.ok() ? AtspiWire::rect(reply.arguments) : std::nullopt;
        if (!bounds) {
            return reply.ok() ? AXError::failure : reply.error;
        }
        return AXValue::fromRect(*bounds);
    }
    if (attribute == QLatin1String("AXRangeForPosition") && parameter.asPoint()) {
        const Point point = *parameter.asPoint();
        const AtspiBus::Reply reply
            = object.call(AtspiObject::textInterface, QStringLiteral("GetOffsetAtPoint"),
                { int(point.x), int(point.y), uint(ATSPI_COORD_TYPE_SCREEN) });
        if (!reply.ok()) {
            return reply.error;
        }
        const std::int64_t at = reply.first().toInt();
        if (at < 0 || at >= offsets.length()) {
            return AXError::illegalArgument;
        }
        return AXValue::fromRange(*offsets.toUtf16(at, at + 1));
    }
    if (attribute == QLatin1String("AXLineForIndex") && number) {
        const std::optional<std::int64_t> at = offsets.fromUtf16(std::int64_t(*number));
        if (!at || *number > double(offsets.text().size())) {
            return AXError::illegalArgument;
        }
        const std::int64_t length = offsets.length();
        std::int64_t found = -1;
        const AXError walked = walkLines(object, length, [&](int line, Line span) {
            if ((*at >= span.start && *at < span.end) || (span.end >= length && *at >= span.start)) {
                found = line;
                return true;
            }
            return false;
        });
        if (walked != AXError::success) {
            return walked;
        }
        return AXValue::fromNumber(double(found));
    }
    if (attribute == QLatin1String("AXRangeForLine") && number) {
        const std::int64_t wanted = std::int64_t(*number);
        if (wanted < 0) {
            return AXError::illegalArgument;
        }
        std::optional<AXRange> found;
        const AXError walked = walkLines(object, offsets.length(), [&](int line, Line span) {
            if (line == wanted) {
                found = offsets.toUtf16(span.start, span.end);
                return true;
            }
            return false;
        });
        if (walked != AXError::success) {
            return walked;
        }
        return found ? AXResult<AXValue>(AXValue::fromRange(*found)) : AXError::illegalArgument;
    }
    return AXError::illegalArgument;
}

} // namespace plim::AtspiTextReader
