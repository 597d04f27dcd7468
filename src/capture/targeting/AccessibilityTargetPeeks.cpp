#include "capture/targeting/AccessibilityTargetPeeks.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityRoleHelpers.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/SecureField.h"
#include "capture/media/SliderMemory.h"
#include "model/TextHelpers.h"
#include "platform/Accessibility.h"

namespace plim::AccessibilityTarget {

namespace {

const QSet<QString>& surfaceRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXWindow"), QStringLiteral("AXApplication"),
        QStringLiteral("AXWebArea") };
    return roles;
}

const QSet<QString>& labelValueRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXStaticText"), QStringLiteral("AXButton"),
        QStringLiteral("AXLink") };
    return roles;
}

std::optional<QString> nonEmpty(std::optional<QString> text)
{
    return text && !text->isEmpty() ? text : std::nullopt;
}

double area(const std::optional<Rect>& rect)
{
    return rect ? rect->width() * rect->height() : 0;
}

} // namespace

std::optional<Peek> makePeek(Accessibility& accessibility, const Screens& screens, const AXUIElement& element)
{
    const std::optional<QString> role = stringAttribute(accessibility, element, QStringLiteral("AXRole"));
    if (!role || containerRoles().contains(*role)) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = clippedFrame(accessibility, element);
    if (!frame || frame->width() < smallestPeekExtent || frame->height() < smallestPeekExtent) {
        return std::nullopt;
    }
    const bool secure = isSecureField(role, readSubrole(accessibility, element));

    std::optional<QString> source
        = nonEmpty(stringAttribute(accessibility, element, QStringLiteral("AXTitle")));
    if (!source) {
        source = nonEmpty(stringAttribute(accessibility, element, QStringLiteral("AXDescription")));
    }
    if (!source && !secure && labelValueRoles().contains(*role)) {
        source = stringAttribute(accessibility, element, QStringLiteral("AXValue"));
    }
    std::optional<QString> label;
    if (source) {
        const QString cleaned = cleanWindowTitle(*source);
        if (!cleaned.isEmpty()) {
            label = graphemeCount(cleaned) > longestPeekLabel
                ? graphemePrefix(cleaned, longestPeekLabel - 1) + QStringLiteral("\u2026")
                : cleaned;
        }
    }
    bool isPicture = false;
    if (*role == QStringLiteral("AXImage")) {
        const AXResult<std::int64_t> children
            = accessibility.attributeValueCount(element, QStringLiteral("AXChildren"));
        isPicture = !children.ok() || children.value() == 0;
    }
    const bool hasText = label || (!secure && showsText(accessibility, element, *role));
    if (!isPicture && !hasText) {
        return std::nullopt;
    }
    return Peek { flip(screens, *frame), shortRoleName(*role), label, isPicture };
}

std::optional<AimStatus> aimStatus(Accessibility& accessibility, const AXUIElement& element)
{
    const std::optional<QString> role = stringAttribute(accessibility, element, QStringLiteral("AXRole"));
    if (!role) {
        return std::nullopt;
    }
    const std::optional<QString> subrole
        = stringAttribute(accessibility, element, QStringLiteral("AXSubrole"));
    const AXResult<std::int64_t> children
        = accessibility.attributeValueCount(element, QStringLiteral("AXChildren"));
    std::int64_t count = 0;
    bool failed = false;
    if (children.ok()) {
        count = children.value();
    } else if (children.error() != AXError::noValue && children.error() != AXError::attributeUnsupported) {
        failed = true;
    }
    const std::optional<Rect> frame = elementFrame(accessibility, element);
    return aimStatusRule(*role, subrole, frame ? frame->width() : 0, frame ? frame->height() : 0,
        frame.has_value(), count, failed);
}

std::optional<AimStatus> aimStatusRule(const QString& role, const std::optional<QString>& subrole,
    double width, double height, bool hasFrame, std::int64_t childCount, bool childCountFailed)
{
    if (subrole == QStringLiteral("AXSecureTextField")) {
        return AimStatus::secureField();
    }
    if (!hasFrame || width < smallestPeekExtent || height < smallestPeekExtent) {
        return std::nullopt;
    }
    const QString name = shortRoleName(role);
    if (!surfaceRoles().contains(role)) {
        return AimStatus::noText(name);
    }
    if (childCountFailed) {
        return std::nullopt;
    }
    return childCount == 0 ? AimStatus::noElements(name) : AimStatus::noText(name);
}

bool showsText(Accessibility& accessibility, const AXUIElement& element, const QString& role)
{
    if (role == QStringLiteral("AXTextArea") || role == QStringLiteral("AXDocument")) {
        const std::optional<std::int64_t> count
            = intAttribute(accessibility, element, QStringLiteral("AXNumberOfCharacters"));
        return !count || *count > 0;
    }
    if (isTextRole(role) && isNonBlank(stringAttribute(accessibility, element, QStringLiteral("AXValue")))) {
        return true;
    }
    return hasTitledTextBelow(accessibility, element, titledTextProbes);
}

bool hasTitledTextBelow(Accessibility& accessibility, const AXUIElement& element, int limit)
{
    return searchBelow(accessibility, element, limit, [](const Probe& probe) {
        return (probe.role == QStringLiteral("AXStaticText") && probe.ownText)
            || (probe.role && interactiveRoles().contains(*probe.role) && probe.hasTitle);
    });
}

std::optional<Rect> mediaFrame(Accessibility& accessibility, const SliderMemory& sliders,
    const AXUIElement& element, const std::optional<Rect>& elementFrame)
{
    // Without a remembered player no window can have one: nothing to look up.
    if (sliders.records().empty()) {
        return std::nullopt;
    }
    const std::optional<AXUIElement> holder = window(accessibility, element);
    const std::optional<Rect> windowFrame
        = holder ? AccessibilityTarget::elementFrame(accessibility, *holder) : std::nullopt;
    if (!windowFrame) {
        return std::nullopt;
    }
    const std::optional<SliderMemory::RememberedMedia> remembered
        = sliders.rememberedMedia(*holder, *windowFrame);
    if (!remembered || !remembered->media.matches(elementFrame, windowFrame)
        || !remembered->media.playerFrame) {
        return std::nullopt;
    }
    const Rect player = *remembered->media.playerFrame;
    if (area(elementFrame) > area(player)) {
        return std::nullopt;
    }
    const Rect shown = player.intersection(*windowFrame);
    if (shown.isNull() || shown.width() < smallestPeekExtent || shown.height() < smallestPeekExtent) {
        return std::nullopt;
    }
    return shown;
}

} // namespace plim::AccessibilityTarget
