#include "platform/linux/AtspiTextReader.h"

#include "platform/linux/AtspiFlatRows.h"
#include "platform/linux/AtspiRoles.h"
#include "platform/linux/AtspiStackedText.h"

#include <atspi/atspi-constants.h>

#include <QStringList>

#include <algorithm>

namespace plim::AtspiTextReader {

namespace {

AXResult<AXValue> readParameterised(
    AtspiObject& object, const QString& attribute, const AXValue& parameter, AtspiTextLines& lines)
{
    static const QStringList known { QStringLiteral("AXStringForRange"), QStringLiteral("AXBoundsForRange"),
        QStringLiteral("AXRangeForPosition"), QStringLiteral("AXLineForIndex"), QStringLiteral("AXRangeForLine"),
        QStringLiteral("AXBoundsForCharacters") };
    if (!known.contains(attribute) || !object.implements(AtspiObject::textInterface)) {
        const AXError alive = object.check();
        return alive != AXError::success ? alive : AXError::parameterizedAttributeUnsupported;
    }
    // Not a character of a password field is told, nor where one stands; an object whose role
    // cannot be told is not read either.
    const AXResult<std::uint32_t> role = object.role();
    if (!role.ok()) {
        return role.error();
    }
    if (AtspiRoles::isPasswordText(role.value())) {
        const AXError alive = object.check();
        return alive != AXError::success ? alive : AXError::noValue;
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
    if (attribute == QLatin1String("AXBoundsForCharacters") && parameter.asList()) {
        // The characters at several indexes, asked together: each as AXBoundsForRange answers one.
        std::vector<std::int64_t> at;
        for (const AXValue& index : *parameter.asList()) {
            const std::optional<double> unit = index.asNumber();
            const auto span = unit ? offsets.fromUtf16(AXRange { std::int64_t(*unit), 1 }) : std::nullopt;
            at.push_back(span ? span->first : -1);
        }
        object.prefetchCharacterExtents(at);
        AtspiFlatRows flatRows(object, offsets.length());
        std::vector<AXValue> rects;
        for (const std::int64_t offset : at) {
            AXResult<Rect> cell = offset >= 0 ? AtspiStackedText::characterExtents(object, offset)
                                              : AXResult<Rect>(AXError::illegalArgument);
            if (cell.ok()) {
                cell = flatRows.bounds(offset, offset + 1, cell.value());
            }
            rects.push_back(cell.ok() ? AXValue::fromRect(cell.value()) : AXValue::fromError(cell.error()));
        }
        return AXValue::fromList(std::move(rects));
    }
    if (attribute == QLatin1String("AXBoundsForRange") && range) {
        const auto span = offsets.fromUtf16(*range);
        if (!span) {
            return AXError::illegalArgument;
        }
        AtspiStackedText stacked(object, offsets, lines);
        std::optional<Rect> bounds;
        if (span->first == span->second) {
            // A caret's place. At the text's end there is no character to ask for (some toolkits
            // warn of a position out of range): it stands after the last one.
            const bool atEnd = span->first >= offsets.length() && offsets.length() > 0;
            const AXResult<Rect> cell
                = AtspiStackedText::characterExtents(object, atEnd ? offsets.length() - 1 : span->first);
            if (!cell.ok()) {
                return cell.error();
            }
            const double x = atEnd ? cell.value().maxX() : cell.value().minX();
            bounds = Rect(x, cell.value().minY(), 0, cell.value().height());
        } else {
            // Some toolkits measure the character at the range's end too, which at the text's end
            // is past it: a range to the end is asked without its last character, and that one
            // on its own.
            const bool toEnd = span->second >= offsets.length();
            const std::int64_t end = toEnd ? span->second - 1 : span->second;
            if (end == span->first + 1) {
                // One character: its own extents, which a read may have asked already.
                const AXResult<Rect> cell = AtspiStackedText::characterExtents(object, span->first);
                if (!cell.ok()) {
                    return cell.error();
                }
                bounds = cell.value();
            } else if (end > span->first) {
                // A whole line, which the read may have measured already.
                const AXResult<Rect> extents = object.rangeExtents(span->first, end);
                if (!extents.ok()) {
                    return extents.error();
                }
                bounds = extents.value();
            }
            if (toEnd) {
                const AXResult<Rect> last = AtspiStackedText::characterExtents(object, end);
                if (!last.ok()) {
                    return last.error();
                }
                // A break the toolkit gives no box (a negative size) adds nothing to the range's.
                if (!bounds || !AtspiFlatRows::isNoBox(last.value())) {
                    bounds = bounds ? bounds->unionWith(last.value()) : last.value();
                }
            }
        }
        const AXResult<Rect> rows = AtspiFlatRows(object, offsets.length()).bounds(span->first, span->second, *bounds);
        if (!rows.ok()) {
            return rows.error();
        }
        bounds = rows.value();
        if (const std::optional<AtspiStackedLines::Facts> facts = stacked.facts()) {
            const AXResult<Rect> rebuilt = stacked.bounds(*facts, span->first, span->second, *bounds);
            if (!rebuilt.ok()) {
                return rebuilt.error();
            }
            bounds = rebuilt.value();
        }
        return AXValue::fromRect(*bounds);
    }
    if (attribute == QLatin1String("AXRangeForPosition") && parameter.asPoint()) {
        const Point point = *parameter.asPoint();
        const AXResult<std::int64_t> answer = object.offsetAtPoint(point);
        if (!answer.ok()) {
            return answer.error();
        }
        std::int64_t at = answer.value();
        if (at < 0) {
            // A toolkit that stacks its lines finds no character anywhere; its lines' order does.
            AtspiStackedText stacked(object, offsets, lines);
            if (const std::optional<AtspiStackedLines::Facts> facts = stacked.facts()) {
                const AXResult<std::int64_t> found = stacked.offsetAt(*facts, point);
                if (!found.ok()) {
                    return found.error();
                }
                at = found.value();
            }
        }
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

} // namespace

AXResult<AXValue> read(
    AtspiObject& object, const QString& attribute, const AXValue& parameter, AtspiTextLines& lines)
{
    AXResult<AXValue> answer = readParameterised(object, attribute, parameter, lines);
    // What the read measured serves the next read of the same text, while it holds.
    object.keepGeometry();
    return answer;
}

} // namespace plim::AtspiTextReader
