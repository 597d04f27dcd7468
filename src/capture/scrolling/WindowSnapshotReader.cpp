#include "capture/scrolling/WindowSnapshotReader.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityTargetNodeBudget.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/MemoizedAccessibility.h"
#include "capture/elements/TimeOutCounter.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace plim::AccessibilityTarget {

std::optional<WindowSnapshot> snapshotWindow(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& window, std::optional<Rect> windowFrame,
    const std::optional<Rect>& clip, bool wide, double deadline)
{
    const double started = clock.uptime();
    const Date deadlineDate = clock.now().addingSeconds(deadline);
    // Counts the calls that ran out of time: an application busy on a loaded machine answers some
    // of them late, and the tree is read on without what they would have given.
    TimeOutCounter reads(accessibility);
    if (!windowFrame) {
        windowFrame = elementFrame(reads, window);
        if (!windowFrame) {
            return std::nullopt;
        }
    }
    const std::optional<Rect> captureClip = wide ? std::nullopt : std::optional(clip.value_or(*windowFrame));
    NodeBudget budget(wide ? wideSnapshotBudget : snapshotBudget);
    std::optional<AXTreeNode> tree
        = captureTree(reads, clock, window, captureClip, 0, budget, deadlineDate, lines);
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
    snapshot.unanswered = reads.timedOutCalls() > 0;
    return snapshot;
}

namespace {

// Whether `element`, of a role WindowSnapshot::isScrollingBoxRole names, is a box that scrolls on
// its own (WindowSnapshot::isScrollingBox): its first or last item reaches past its frame. Items
// go in reading order, so the two ends tell as much as all of them, for a few reads.
bool scrollsOnItsOwn(Accessibility& accessibility, const AXUIElement& element)
{
    const std::optional<Rect> frame = elementFrame(accessibility, element);
    if (!frame || !(frame->width() > 0) || !(frame->height() > 0)) {
        return false;
    }
    const std::vector<AXUIElement> items
        = elementsAttribute(accessibility, element, QStringLiteral("AXChildren"))
              .value_or(std::vector<AXUIElement> {});
    if (items.empty()) {
        return false;
    }
    for (const AXUIElement* item : { &items.front(), &items.back() }) {
        const std::optional<Rect> itemFrame = elementFrame(accessibility, *item);
        if (itemFrame && WindowSnapshot::reachesPast(*frame, *itemFrame)) {
            return true;
        }
    }
    return false;
}

// The area scrollAreaElement looks for, found going down from `window` by the frames of the
// children that hold `point`, the smallest at each level: for a toolkit whose hit test stops short
// of the content or answers nothing.
std::optional<AXUIElement> scrollAreaBelow(Accessibility& accessibility, const AXUIElement& window, Point point)
{
    std::optional<AXUIElement> scrollArea;
    std::optional<AXUIElement> textArea;
    bool inPage = false;
    AXUIElement current = window;
    for (int level = 0; level < scrollAreaAncestorLimit; ++level) {
        const std::vector<AXUIElement> children
            = elementsAttribute(accessibility, current, QStringLiteral("AXChildren")).value_or(std::vector<AXUIElement> {});
        std::optional<AXUIElement> smallest;
        double smallestArea = 0;
        for (const AXUIElement& child : children) {
            const std::optional<Rect> frame = elementFrame(accessibility, child);
            if (!frame || !frame->contains(point)) {
                continue;
            }
            const double area = frame->width() * frame->height();
            if (!smallest || area < smallestArea) {
                smallest = child;
                smallestArea = area;
            }
        }
        if (!smallest) {
            break;
        }
        current = *smallest;
        const std::optional<QString> role = stringAttribute(accessibility, current, QStringLiteral("AXRole"));
        if (WindowSnapshot::isScrollAreaRole(role)) {
            scrollArea = current;
            inPage = role == QLatin1String("AXWebArea");
        } else if (inPage && WindowSnapshot::isScrollingBoxRole(role)
            && scrollsOnItsOwn(accessibility, current)) {
            scrollArea = current;
        } else if (role == QLatin1String("AXTextArea")) {
            textArea = current;
        }
    }
    return scrollArea ? scrollArea : textArea;
}

// One try of scrollAreaElement, every read bounded by `window`'s time-out. The hit test goes
// through `hitTests`: one that runs out of time only sends the search down from the window, whose
// own reads, through `accessibility`, must then answer.
std::optional<AXUIElement> scrollAreaOnce(
    Accessibility& accessibility, Accessibility& hitTests, const AXUIElement& window, Point point)
{
    AXUIElement systemWide = hitTests.createSystemWide();
    systemWide.setMessagingTimeout(window.messagingTimeout());
    const AXResult<AXUIElement> hit
        = hitTests.copyElementAtPosition(systemWide, static_cast<float>(point.x), static_cast<float>(point.y));
    if (!hit.ok() || hit.value().isNull()) {
        return scrollAreaBelow(accessibility, window, point);
    }
    std::optional<AXUIElement> textArea;
    // A box that scrolls on its own, passed on the way up: it is the area when a page holds it.
    std::optional<AXUIElement> box;
    AXUIElement current = hit.value();
    for (int examined = 0; examined < scrollAreaAncestorLimit; ++examined) {
        if (current == window) {
            return textArea ? textArea : scrollAreaBelow(accessibility, window, point);
        }
        const std::optional<QString> role = stringAttribute(accessibility, current, QStringLiteral("AXRole"));
        if (WindowSnapshot::isScrollAreaRole(role)) {
            return box && role == QLatin1String("AXWebArea") ? *box : current;
        }
        if (!box && WindowSnapshot::isScrollingBoxRole(role) && scrollsOnItsOwn(accessibility, current)) {
            box = current;
        }
        if (!textArea && role == QLatin1String("AXTextArea")) {
            textArea = current;
        }
        const std::optional<AXUIElement> parent
            = elementAttribute(accessibility, current, QStringLiteral("AXParent"));
        if (!parent || parent->isNull()) {
            break;
        }
        current = *parent;
    }
    // The window was never reached: the point is in another window, or the way up is broken.
    return std::nullopt;
}

} // namespace

ScrollAreaSearch scrollAreaElement(Accessibility& accessibility, const AXUIElement& window, Point point)
{
    const double ownTimeout = window.messagingTimeout();
    std::vector<double> timeouts { ownTimeout };
    for (const double longer : scrollAreaRetryTimeouts) {
        if (ownTimeout > 0 && longer > ownTimeout) {
            timeouts.push_back(longer);
        }
    }
    for (const double timeout : timeouts) {
        // Reads that ran out of time are counted by the memo; its answers are dropped with it, so
        // the next try asks the application again.
        MemoizedAccessibility reads(accessibility);
        const AXUIElement bounded = timeout == ownTimeout ? window : AXUIElement::make(window.sharedRef(), timeout);
        std::optional<AXUIElement> area = scrollAreaOnce(reads, accessibility, bounded, point);
        if (reads.timedOutCalls() == 0) {
            if (area) {
                area = AXUIElement::make(area->sharedRef(), ownTimeout);
            }
            return ScrollAreaSearch { std::move(area), false };
        }
    }
    return ScrollAreaSearch { std::nullopt, true };
}

std::optional<WindowSnapshot> snapshotArea(Accessibility& accessibility, const Clock& clock,
    const LineNodeSource* lines, const AXUIElement& area, const Rect& windowFrame, double deadline)
{
    std::optional<WindowSnapshot> snapshot
        = snapshotWindow(accessibility, clock, lines, area, windowFrame, std::nullopt, true, deadline);
    if (snapshot) {
        snapshot->areaOnly = true;
    }
    return snapshot;
}

} // namespace plim::AccessibilityTarget
