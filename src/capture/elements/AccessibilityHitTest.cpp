#include "capture/elements/AccessibilityHitTest.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"

namespace plim::AccessibilityTarget {

namespace {

// Whether a hit on this program's own element may stand: only inside its sheets, standard
// windows and dialogs, or outside any window.
bool ownHitStands(Accessibility& accessibility, const AXUIElement& candidate)
{
    const std::optional<AXUIElement> holder = window(accessibility, candidate);
    if (!holder) {
        return true;
    }
    if (stringAttribute(accessibility, *holder, QStringLiteral("AXRole")) == QStringLiteral("AXSheet")) {
        return true;
    }
    const QString subrole
        = stringAttribute(accessibility, *holder, QStringLiteral("AXSubrole")).value_or(QString());
    return ownProcessWindowSubroles().contains(subrole);
}

} // namespace

HitResult hitTest(Accessibility& accessibility, const Workspace& workspace, const AXUIElement& root,
    std::optional<ProcessId> target, Point point)
{
    const AXResult<AXUIElement> hit
        = accessibility.copyElementAtPosition(root, float(point.x), float(point.y));
    if (!hit.ok() && hit.error() == AXError::cannotComplete && !target) {
        return HitResult::busy();
    }
    std::optional<AXUIElement> candidate = hit.toOptional();
    std::optional<ProcessId> candidatePid;
    if (candidate) {
        candidatePid = accessibility.pid(*candidate).toOptional();
        if (candidatePid == workspace.currentProcessIdentifier()
            && !ownHitStands(accessibility, *candidate)) {
            candidate.reset();
        }
    }
    if (!target) {
        return candidate ? HitResult::found(*candidate) : HitResult::nothing();
    }
    if (candidate && candidatePid == target) {
        return HitResult::found(*candidate);
    }
    // The application's windows belong to the same read as the hit test.
    AXUIElement application = accessibility.createApplication(*target).remembering(root.readMemo());
    application.setMessagingTimeout(root.messagingTimeout());
    const std::vector<AXUIElement> windows
        = elementsAttribute(accessibility, application, QStringLiteral("AXWindows"))
              .value_or(std::vector<AXUIElement> {});
    for (const AXUIElement& candidateWindow : windows) {
        const std::optional<AXValue> position
            = valueAttribute(accessibility, candidateWindow, QStringLiteral("AXPosition"));
        const std::optional<AXValue> size
            = valueAttribute(accessibility, candidateWindow, QStringLiteral("AXSize"));
        const std::optional<Point> origin = position ? position->asPoint() : std::nullopt;
        const std::optional<Size> extent = size ? size->asSize() : std::nullopt;
        if (origin && extent && Rect(*origin, *extent).contains(point)) {
            return HitResult::found(candidateWindow);
        }
    }
    return HitResult::nothing();
}

} // namespace plim::AccessibilityTarget
