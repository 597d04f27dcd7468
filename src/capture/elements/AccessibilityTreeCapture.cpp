#include "capture/elements/AccessibilityTreeCapture.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/LineNodeSource.h"
#include "capture/elements/SecureField.h"

#include <cmath>

namespace plim::AccessibilityTarget {

namespace {

constexpr double smallestClippedExtent = 1;

std::optional<std::int64_t> wholeNumber(const AXValue* value)
{
    const std::optional<double> number = value ? value->asNumber() : std::nullopt;
    if (!number || !std::isfinite(*number) || std::trunc(*number) != *number || std::fabs(*number) > 9.0e15) {
        return std::nullopt;
    }
    return std::int64_t(*number);
}

std::optional<QUrl> address(const AXValue* value)
{
    if (value == nullptr) {
        return std::nullopt;
    }
    if (std::optional<QUrl> url = value->asURL()) {
        return url;
    }
    if (const std::optional<QString> text = value->asString()) {
        return addressFromText(*text);
    }
    return std::nullopt;
}

} // namespace

std::optional<AXTreeNode> captureTree(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, const std::optional<Rect>& clip, int depth, NodeBudget& budget, Date deadline,
    const LineNodeSource* lines)
{
    const auto timeIsUp = [&] { return !(clock.now() < deadline); };
    if (budget.remaining < 1) {
        return std::nullopt;
    }
    if (timeIsUp() || depth > deepestCapturedLevel) {
        return std::nullopt;
    }
    if (!budget.captured.insert(element).second) {
        return std::nullopt;
    }
    --budget.remaining;

    const AXResult<std::vector<AXValue>> answer
        = accessibility.copyMultipleAttributeValues(element, captureAttributes());
    if (!answer.ok() || answer->size() != std::size_t(captureAttributes().size())) {
        return std::nullopt;
    }
    const std::vector<AXValue>& batch = answer.value();

    std::optional<Rect> frame;
    const auto origin = batchValue(capturePosition, AXValueType::cgPoint, batch);
    const auto size = batchValue(captureSize, AXValueType::cgSize, batch);
    if (origin && size) {
        frame = Rect(origin->first, origin->second, size->first, size->second);
    }
    if (depth >= 1 && frame && clip && frame->width() >= smallestClippedExtent
        && frame->height() >= smallestClippedExtent && !frame->intersects(*clip)) {
        return std::nullopt;
    }
    if (batch[captureHidden].asBool() == true) {
        return std::nullopt;
    }

    AXTreeNode node;
    node.role = batch[captureRole].asString();
    node.subrole = batch[captureSubrole].asString();
    node.title = batchString(captureTitle, batch);
    node.label = batchString(captureDescription, batch);
    node.valueDescription = batchString(captureValueDescription, batch);
    node.selected = batch[captureSelected].asBool().value_or(false);
    node.frame = frame;

    const std::optional<AXError> subroleError = batch[captureSubrole].asError();
    const bool secure = isSecureField(
        node.role, SubroleRead { node.subrole, subroleError && isUnansweredSubrole(*subroleError) });
    const std::optional<std::int64_t> characterCount
        = wholeNumber(batchAnswer(captureNumberOfCharacters, batch));

    if (lines != nullptr && !secure) {
        const auto shouldStop = [&] { return budget.remaining < 1 || timeIsUp(); };
        bool unanswered = false;
        if (std::optional<std::vector<AXTreeNode>> lineNodes = lines->lineNodes(
                element, node.role, node.subrole, characterCount, frame, clip, shouldStop, unanswered)) {
            node.children = std::move(*lineNodes);
            return node;
        }
        // Lines cut short by the budget or the deadline, or by an application too busy to answer
        // in time: the element's whole text in their place would be a second read past the
        // bounds, and a reader gathering lines from several snapshots would find the whole text
        // among them.
        if (shouldStop() || unanswered) {
            node.truncated = true;
            return node;
        }
    }

    if (node.role && valueRoles().contains(*node.role) && !secure) {
        if (*node.role != QStringLiteral("AXSlider")) {
            node.value = stringForRange(accessibility, element, characterCount, longestCapturedText);
        } else if (const std::optional<double> number
            = numberAttribute(accessibility, element, QStringLiteral("AXValue"))) {
            node.number = number;
            const AXValue* maxValue = batchAnswer(captureMaxValue, batch);
            node.maxValue = maxValue ? maxValue->asNumber() : std::nullopt;
        }
    }

    node.url = address(batchAnswer(captureURL, batch));

    std::optional<Rect> childClip = clip;
    if (depth > 0 && node.role && clippingRoles().contains(*node.role) && frame) {
        childClip = clip ? std::optional(clip->intersection(*frame)) : std::nullopt;
    }

    const std::vector<AXUIElement> childElements = children(accessibility, batch[captureChildren], element);
    for (const AXUIElement& child : childElements) {
        if (budget.remaining < 1 || timeIsUp()) {
            node.truncated = true;
            break;
        }
        if (std::optional<AXTreeNode> captured
            = captureTree(accessibility, clock, child, childClip, depth + 1, budget, deadline, lines)) {
            node.children.push_back(std::move(*captured));
        } else if (budget.remaining < 1 || timeIsUp()) {
            node.truncated = true;
        }
    }
    return node;
}

} // namespace plim::AccessibilityTarget
