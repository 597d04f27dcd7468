#include "platform/linux/AtspiTextReader.h"

#include <atspi/atspi-constants.h>

#include <QStringList>

#include <algorithm>

namespace plim::AtspiTextReader {

namespace {

} // namespace

AXResult<AXValue> read(
    AtspiObject& object, const QString& attribute, const AXValue& parameter, AtspiTextLines& lines)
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
        const AXResult<std::pair<int, AtspiTextLines::Line>> found
            = lines.lineHolding(object, offsets.text(), offsets.length(), *at);
        if (!found.ok()) {
            return found.error();
        }
        return AXValue::fromNumber(double(found.value().first));
    }
    if (attribute == QLatin1String("AXRangeForLine") && number) {
        const AXResult<AtspiTextLines::Line> found
            = lines.line(object, offsets.text(), offsets.length(), int(std::min(*number, 2.0e9)));
        if (!found.ok()) {
            return found.error();
        }
        const std::optional<AXRange> range = offsets.toUtf16(found.value().start, found.value().end);
        return range ? AXResult<AXValue>(AXValue::fromRange(*range)) : AXError::illegalArgument;
    }
    return AXError::illegalArgument;
}

} // namespace plim::AtspiTextReader
