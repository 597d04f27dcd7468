#include "capture/scrolling/WindowSnapshotReader.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityTargetNodeBudget.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "platform/Clock.h"

namespace plim::AccessibilityTarget {

std::optional<WindowSnapshot> snapshotWindow(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& window, std::optional<Rect> windowFrame,
    const std::optional<Rect>& clip, bool wide, double deadline)
{
    const double started = clock.uptime();
    const Date deadlineDate = clock.now().addingSeconds(deadline);
    if (!windowFrame) {
        windowFrame = elementFrame(accessibility, window);
        if (!windowFrame) {
            return std::nullopt;
        }
    }
    const std::optional<Rect> captureClip = wide ? std::nullopt : std::optional(clip.value_or(*windowFrame));
    NodeBudget budget(wide ? wideSnapshotBudget : snapshotBudget);
    std::optional<AXTreeNode> tree
        = captureTree(accessibility, clock, window, captureClip, 0, budget, deadlineDate, lines);
    if (!tree) {
        return std::nullopt;
    }
    WindowSnapshot snapshot;
    snapshot.root = std::move(*tree);
    snapshot.windowFrame = *windowFrame;
    snapshot.clip = clip.value_or(*windowFrame);
    snapshot.capturedAt = clock.now();
    snapshot.duration = clock.uptime() - started;
    snapshot.wide = wide;
    return snapshot;
}

} // namespace plim::AccessibilityTarget
