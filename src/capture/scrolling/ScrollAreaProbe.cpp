/*
 * Finds the scrollable viewport under a point by way of the accessibility tree. probeScrollArea()
 * has locate() hit-test the point and findViewport() climb the parents, repeating that search with
 * another time-out when a read went unanswered. The viewport is then clipped to the screen holding
 * the point, deepestAt() descends from the hit element to look for a small item under the pointer,
 * and a strip probe is set up over part of the viewport. The search goes through memoized reads,
 * the later steps through the plain interface.
 */
#include "capture/scrolling/ScrollAreaProbe.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/MemoizedAccessibility.h"
#include "platform/Accessibility.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace plim {

namespace {

double area(const Rect& rect)
{
    return rect.width() * rect.height();
}

} // namespace

ScrollAreaProbe::ScrollAreaProbe(Accessibility& accessibility, const Workspace& workspace,
    ScreenCapture& screenCapture, Scheduler& scheduler, const Clock& clock)
    : m_accessibility(accessibility)
    , m_workspace(workspace)
    , m_screenCapture(screenCapture)
    , m_scheduler(scheduler)
    , m_clock(clock)
{
}

std::optional<ScrollAreaProbe::Found> ScrollAreaProbe::probeScrollArea(Point point,
    const std::vector<ScreenEntry>& screens, StripProbe::Access captureAccess,
    StripProbe::SampleHandler onSample) const
{
    if (!AccessibilityTarget::isTrusted(m_accessibility)) {
        return std::nullopt;
    }
    // A read of the search left unanswered past its time-out makes it settle on a larger area
    // than the one under the point (the page, the window), whose edges the pointer never reaches:
    // such a search counts as finding nothing, and is made again with more time.
    std::optional<Located> located;
    for (const double timeout : { messagingTimeout, retryTimeouts[0], retryTimeouts[1] }) {
        // Made anew for each attempt, so answers remembered from a timed-out search are not reused
        // and the count covers this attempt alone.
        MemoizedAccessibility reads(m_accessibility);
        located = locate(reads, point, timeout);
        // A search without time-outs ends the loop even if it found nothing; only unanswered reads
        // are worth a retry.
        if (reads.timedOutCalls() == 0) {
            break;
        }
        // Without this, the doubtful result of the last attempt would survive the loop.
        located.reset();
    }
    if (!located || located->outside) {
        return std::nullopt;
    }
    AXUIElement element = located->element;
    // Whichever attempt succeeded, the element goes back to the first time-out for the reads that
    // follow.
    element.setMessagingTimeout(messagingTimeout);
    std::optional<Rect> viewport = located->viewport;

    const auto screen = std::find_if(screens.begin(), screens.end(),
        [&](const ScreenEntry& entry) { return entry.frame.contains(point); });
    if (!viewport) {
        return std::nullopt;
    }
    // A point on none of the screens leaves the viewport unclipped, and the result then carries no
    // strip probe.
    if (screen != screens.end()) {
        viewport = viewport->intersection(screen->frame);
    }
    // Written as a negation so that a NaN height is refused as well.
    if (viewport->isNull() || !(viewport->height() > 0)) {
        return std::nullopt;
    }

    Found found;
    found.viewport = *viewport;
    const AXUIElement deepest = deepestAt(element, point);
    const std::optional<QString> role
        = AccessibilityTarget::stringAttribute(m_accessibility, deepest, QStringLiteral("AXRole"));
    // The element is optional extra detail: containers are left out, and so is anything at least
    // half as tall as the viewport. In a viewport 800 high, an item of 390 is reported and one of
    // 400 is not.
    if (role && !AccessibilityTarget::containerRoles().contains(*role)) {
        const std::optional<Rect> frame = AccessibilityTarget::elementFrame(m_accessibility, deepest);
        if (frame && frame->height() < 0.5 * viewport->height()) {
            found.element = deepest;
            found.elementFrame = frame;
        }
    }
    if (screen != screens.end()) {
        // The strip is made relative to the screen's origin by a shift alone, with no flip of the
        // y axis: on a screen starting at x 1440, a strip at x 2000 moves to 560.
        const Rect strip = stripRect(*viewport, point).offsetBy(-screen->frame.minX(), -screen->frame.minY());
        found.stripProbe = StripProbe::make(m_screenCapture, m_scheduler, m_clock, captureAccess,
            screen->displayID, strip, std::move(onSample));
    }
    return found;
}

std::optional<ScrollAreaProbe::Located> ScrollAreaProbe::locate(
    Accessibility& accessibility, Point point, double timeout) const
{
    AXUIElement systemWide = accessibility.createSystemWide();
    systemWide.setMessagingTimeout(timeout);
    const AXResult<AXUIElement> hit
        = accessibility.copyElementAtPosition(systemWide, static_cast<float>(point.x), static_cast<float>(point.y));
    if (!hit.ok() || hit.value().isNull()) {
        return std::nullopt;
    }
    Located located { hit.value(), std::nullopt, false };
    const AXResult<ProcessId> pid = accessibility.pid(located.element);
    // An element of this very process, or one whose process cannot be read, ends the search before
    // its window is looked up; probeScrollArea() then reports nothing.
    if (!pid.ok() || pid.value() == m_workspace.currentProcessIdentifier()) {
        located.outside = true;
        return located;
    }
    std::optional<Rect> windowFrame;
    if (const std::optional<AXUIElement> window = AccessibilityTarget::window(accessibility, located.element)) {
        windowFrame = AccessibilityTarget::elementFrame(accessibility, *window);
    }
    located.viewport = findViewport(accessibility, located.element, windowFrame);
    return located;
}

std::optional<Rect> ScrollAreaProbe::findViewport(
    Accessibility& accessibility, const AXUIElement& hit, const std::optional<Rect>& windowFrame)
{
    // A list, table or outline scrolls by itself on this desktop: Qt's item views have no scroll
    // pane around them, and neither have Qt's text views (a text of many lines). Inside a scroll
    // area, the area clips its frame to the same viewport. A larger ancestor taken instead (a tab
    // page with its tab bar) puts the wheel, posted just inside its edge, beside the text view.
    static const QSet<QString> scrollingRoles { QStringLiteral("AXScrollArea"), QStringLiteral("AXWebArea"),
        QStringLiteral("AXList"), QStringLiteral("AXTable"), QStringLiteral("AXOutline"),
        QStringLiteral("AXTextArea") };
    AXUIElement current = hit;
    // Climbs from the hit element and takes the first match, so the innermost one wins. The hit
    // counts as the first element examined: a limit of 3 would cover it and two ancestors. The
    // limit also ends a parent chain that loops.
    for (int examined = 1;; ++examined) {
        const std::optional<QString> role
            = AccessibilityTarget::stringAttribute(accessibility, current, QStringLiteral("AXRole"));
        const std::optional<Rect> clipped = AccessibilityTarget::clippedFrame(accessibility, current);
        if (clipped && role && scrollingRoles.contains(*role)) {
            return clipped;
        }
        if (clipped && windowFrame) {
            const double windowArea = area(*windowFrame);
            // Without a scrolling role, an element filling enough of the window serves as the
            // viewport. The upper bound is strict, so one as large as the window is passed over
            // and the climb goes on.
            if (area(*clipped) >= largeShare * windowArea && area(*clipped) < windowArea) {
                return clipped;
            }
        }
        const std::optional<AXUIElement> parent
            = AccessibilityTarget::elementAttribute(accessibility, current, QStringLiteral("AXParent"));
        if (!parent || examined >= ancestorLimit) {
            // The window's frame is the fallback, and it is empty when no window could be read.
            return windowFrame;
        }
        current = *parent;
    }
}

// At each level it steps into the smallest child whose frame holds the point, without going back
// to try a sibling. If no child qualifies at the first level, the hit element itself is returned.
AXUIElement ScrollAreaProbe::deepestAt(const AXUIElement& hit, Point point) const
{
    AXUIElement current = hit;
    for (int level = 0; level < descentLimit; ++level) {
        const std::vector<AXUIElement> children
            = AccessibilityTarget::elementsAttribute(m_accessibility, current, QStringLiteral("AXChildren"))
                  .value_or(std::vector<AXUIElement> {});
        std::optional<AXUIElement> smallest;
        double smallestArea = 0;
        for (const AXUIElement& child : children) {
            const std::optional<AXValue> position
                = AccessibilityTarget::valueAttribute(m_accessibility, child, QStringLiteral("AXPosition"));
            const std::optional<AXValue> size
                = AccessibilityTarget::valueAttribute(m_accessibility, child, QStringLiteral("AXSize"));
            const std::optional<Point> origin = position ? position->asPoint() : std::nullopt;
            const std::optional<Size> extent = size ? size->asSize() : std::nullopt;
            // Children without a readable frame or under one point in either direction are
            // skipped; the negated comparisons reject NaN too.
            if (!origin || !extent || !(extent->width >= 1) || !(extent->height >= 1)) {
                continue;
            }
            const Rect frame(*origin, *extent);
            if (!frame.contains(point)) {
                continue;
            }
            // The comparison is strict, so of two equally large children the earlier one is kept.
            if (!smallest || area(frame) < smallestArea) {
                smallest = child;
                smallestArea = area(frame);
            }
        }
        if (!smallest) {
            break;
        }
        current = *smallest;
    }
    return current;
}

// Centres the strip on the point but keeps it inside the viewport. If stripWidth were 200, a
// viewport from x 100 to 900 and a point at 880 would give a centred start of 780, limited to 700.
// In a viewport narrower than the strip, x falls back to the left edge and the width to the
// viewport's own.
Rect ScrollAreaProbe::stripRect(const Rect& viewport, Point point)
{
    const double width = std::min(viewport.width(), stripWidth);
    const double x = std::min(std::max(viewport.minX(), viewport.maxX() - stripWidth),
        std::max(viewport.minX(), point.x - stripWidth / 2));
    return Rect(x, viewport.minY(), width, viewport.height());
}

} // namespace plim
