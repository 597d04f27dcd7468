#include "capture/elements/AccessibilityFrames.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityRoles.h"
#include "model/TextHelpers.h"

#include <unordered_set>

namespace plim::AccessibilityTarget {

namespace {

constexpr int clippingAncestorLimit = 64;

} // namespace

std::optional<Rect> elementFrame(Accessibility& accessibility, const AXUIElement& element)
{
    // Both halves in one request: a backend answers them from one look at the element.
    static const QStringList frameAttributes { QStringLiteral("AXPosition"), QStringLiteral("AXSize") };
    const AXResult<std::vector<AXValue>> both = accessibility.copyMultipleAttributeValues(element, frameAttributes);
    if (!both.ok() || both->size() != 2) {
        return std::nullopt;
    }
    const auto origin = batchValue(0, AXValueType::cgPoint, both.value());
    const auto extent = batchValue(1, AXValueType::cgSize, both.value());
    if (!origin || !extent) {
        return std::nullopt;
    }
    return Rect(origin->first, origin->second, extent->first, extent->second);
}

std::optional<Rect> clippedFrame(Accessibility& accessibility, const AXUIElement& element)
{
    std::optional<Rect> frame = elementFrame(accessibility, element);
    if (!frame) {
        return std::nullopt;
    }
    std::unordered_set<AXUIElement> seen { element };
    AXUIElement current = element;
    for (int step = 0; step < clippingAncestorLimit; ++step) {
        const std::optional<AXUIElement> parent
            = elementAttribute(accessibility, current, QStringLiteral("AXParent"));
        if (!parent || !seen.insert(*parent).second) {
            break;
        }
        const std::optional<QString> role = stringAttribute(accessibility, *parent, QStringLiteral("AXRole"));
        if (role && clippingRoles().contains(*role)) {
            if (const std::optional<Rect> bounds = elementFrame(accessibility, *parent)) {
                frame = frame->intersection(*bounds);
            }
        }
        if (role == QStringLiteral("AXWindow")) {
            break;
        }
        current = *parent;
    }
    if (frame->isNull() || frame->width() < 1 || frame->height() < 1) {
        return std::nullopt;
    }
    return frame;
}

std::optional<QString> stringForRange(Accessibility& accessibility, const AXUIElement& element,
    std::optional<std::int64_t> characterCount, int limit)
{
    if (characterCount && *characterCount > limit) {
        const AXResult<AXValue> range = accessibility.copyParameterizedAttributeValue(
            element, QStringLiteral("AXStringForRange"), AXValue::fromRange(AXRange { 0, limit }));
        const std::optional<QString> text = range.ok() ? range->asString() : std::nullopt;
        if (text && !text->isEmpty()) {
            // An application that answers more than it was asked for is still held to the limit.
            return text->size() > limit ? graphemePrefix(*text, limit) : *text;
        }
    }
    const std::optional<QString> value = stringAttribute(accessibility, element, QStringLiteral("AXValue"));
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    return graphemePrefix(*value, limit);
}

} // namespace plim::AccessibilityTarget
