#include "capture/targeting/RegionObserver.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/targeting/AccessibilityTargetFailure.h"
#include "capture/targeting/RegionReadingState.h"
#include "capture/scrolling/WindowSnapshotReader.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Sleeper.h"
#include "platform/Workspace.h"

#include <algorithm>

namespace plim {

namespace {

// Moves `point` into `frame` shrunk by the smaller of a quarter of its size and the margin.
Point keepInside(Point point, const Rect& frame)
{
    const double dx = std::min(frame.width() / 4, RegionObserver::probeMargin);
    const double dy = std::min(frame.height() / 4, RegionObserver::probeMargin);
    return Point { std::clamp(point.x, frame.minX() + dx, std::max(frame.minX() + dx, frame.maxX() - dx)),
        std::clamp(point.y, frame.minY() + dy, std::max(frame.minY() + dy, frame.maxY() - dy)) };
}

// A text area its application places no line of is read whole, its lines kept, with no line
// nodes; the parse keeps only boxes mostly inside the region, which such an area taller than the
// region never is. Where the region meets one, all of its text is taken, as the copy key takes
// it: its frame is cut to the region so that the parse keeps it in its place. Whether such an
// area reached beyond the region (the user got more than they framed).
bool takeWholeTexts(AXTreeNode& root, const Rect& clip)
{
    bool beyond = false;
    std::vector<AXTreeNode*> stack { &root };
    while (!stack.empty()) {
        AXTreeNode* node = stack.back();
        stack.pop_back();
        if (node->role == QLatin1String("AXTextArea") && node->children.empty() && node->value
            && node->value->trimmed().contains(u'\n') && node->frame && node->frame->intersects(clip)) {
            const Rect inside = node->frame->intersection(clip);
            beyond = beyond || inside != *node->frame;
            node->frame = inside;
        }
        for (AXTreeNode& child : node->children) {
            stack.push_back(&child);
        }
    }
    return beyond;
}

} // namespace

RegionObserver::RegionObserver(Facilities facilities)
    : m_facilities(facilities)
{
}

ContextBuilderObservationSource::RegionObservation RegionObserver::observeRegion(
    const std::optional<Rect>& focus, const Rect& region, float messagingTimeout)
{
    Accessibility& ax = m_facilities.accessibility;
    RegionReadingState& shared = m_facilities.state;
    if (!AccessibilityTarget::isTrusted(ax)) {
        throw AccessibilityTarget::Failure(AccessibilityTarget::Failure::Reason::notTrusted);
    }
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(messagingTimeout);

    const Rect axRegion = AccessibilityTarget::flip(m_facilities.screens, region);
    const Rect probe = AccessibilityTarget::flip(m_facilities.screens, focus.value_or(region));
    Point probePoint { probe.midX(), probe.midY() };

    const std::shared_ptr<ScrollSelection> scroll = shared.currentScroll;
    if (scroll && scroll->offset != 0) {
        if (const std::optional<Rect> frame = AccessibilityTarget::elementFrame(ax, scroll->key.element)) {
            probePoint = keepInside(probePoint, *frame);
        }
    }

    AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, probePoint);
    // The messaging time-out given is meant for an application that answers at once; one busy
    // on a loaded machine, or asked about a window for the first time, answers the hit test or
    // the window's reads later than that. The user asked for this region's text: ask again, with
    // more time, rather than give them nothing.
    const double patience = std::max<double>(messagingTimeout, lateCallTimeout);
    for (const double timeout : { patience, std::max<double>(patience, lastCallTimeout) }) {
        if (hit.kind != AccessibilityTarget::HitResult::Kind::busy) {
            break;
        }
        AXUIElement patientRoot = ax.createSystemWide();
        patientRoot.setMessagingTimeout(timeout);
        hit = AccessibilityTarget::hitTest(ax, m_facilities.workspace, patientRoot, std::nullopt, probePoint);
    }
    const bool found = hit.kind == AccessibilityTarget::HitResult::Kind::element;
    std::optional<ProcessId> owner;
    if (found) {
        owner = ax.pid(hit.element).toOptional();
    }
    if (!owner) {
        if (const std::optional<RunningApplication> front = m_facilities.workspace.frontmostApplication()) {
            owner = front->processIdentifier;
        }
    }
    ContextBuilderObservationSource::RegionObservation result;
    AXObservation& observation = result.observation;
    if (owner) {
        const std::optional<RunningApplication> app = m_facilities.workspace.runningApplication(*owner);
        if (app && app->localizedName) {
            observation.appName = app->localizedName;
            observation.bundleIdentifier = app->bundleIdentifier;
        }
    }
    if (!found) {
        return result;
    }
    std::optional<AXUIElement> window = AccessibilityTarget::window(ax, hit.element);
    if (!window) {
        window = AccessibilityTarget::window(ax, AXUIElement::make(hit.element.sharedRef(), patience));
        if (!window) {
            return result;
        }
    }

    observation.windowTitle = AccessibilityTarget::stringAttribute(ax, *window, QStringLiteral("AXTitle"));
    observation.windowFrame = AccessibilityTarget::elementFrame(ax, *window);
    if (const std::optional<QString> document
        = AccessibilityTarget::stringAttribute(ax, *window, QStringLiteral("AXDocument"))) {
        observation.documentURL = AccessibilityTarget::addressFromText(*document);
    }
    if (const std::optional<AXUIElement> web
        = AccessibilityTarget::ancestor(ax, hit.element, QStringLiteral("AXWebArea"), webAreaSearch)) {
        observation.pageTitle = AccessibilityTarget::stringAttribute(ax, *web, QStringLiteral("AXTitle"));
        observation.pageURL = AccessibilityTarget::urlAttribute(ax, *web, QStringLiteral("AXURL"));
        observation.isWebContent = true;
    }
    const Rect windowArea = observation.windowFrame.value_or(axRegion);
    const Rect visible = axRegion.intersection(windowArea);
    observation.visibleFrame = visible.isNull() ? std::nullopt : std::optional(visible);

    const bool scrolled = scroll && scroll->key.element == *window && scroll->offset != 0;
    if (scrolled) {
        const double wait = scroll->lastMovedAt.addingSeconds(ScrollSelection::settleTime)
                                .secondsSince(m_facilities.clock.now());
        if (wait > 0 && !scroll->isAtRest(m_facilities.clock.now())) {
            m_facilities.sleeper.sleep(wait);
        }
    } else if (!probe.intersects(windowArea)) {
        return result;
    }

    // Where the reads made while scrolling read the area alone, a read of the whole window would
    // take the text around the area into the region's: the area is read alone here too. Where they
    // have not found it yet (the copy key came before their first search ended, or that search ran
    // out of time on a busy desktop), it is looked for here, with more time: a read of the whole
    // window that meets the box unanswered, or before its application tells what it is, takes the
    // page around it for the area.
    std::optional<AXUIElement> area = scrolled ? scroll->area : std::nullopt;
    if (scrolled && !area) {
        area = AccessibilityTarget::scrollAreaElement(
            ax, AXUIElement::make(window->sharedRef(), patience), scroll->anchor)
                   .area;
        if (m_facilities.log) {
            m_facilities.log->write(LogLevel::debug, QStringLiteral("region"),
                area ? QStringLiteral("the area, unknown to the reads while scrolling, found for the plim")
                     : QStringLiteral("no area found for the plim: the window is read whole"));
        }
    }

    std::optional<WindowSnapshot> snapshot = shared.snapshotCache.lookup(
        *window, scrolled, m_facilities.clock.now(), maximumSnapshotAge, windowArea, windowArea);
    if (snapshot && scrolled && !scroll->isCurrent(*snapshot)) {
        snapshot.reset();
    }
    if (snapshot && area && !snapshot->areaOnly) {
        snapshot.reset();
    }
    // The live reading's first reads of a window the application has not been asked about yet
    // run out of time before they reach much of it (it builds what it is asked for as it is
    // asked), and may be what the cache holds when the region is plimmed: read afresh then. So
    // is a read some of whose answers came too late to be in it.
    if (snapshot && !scrolled && (snapshot->root.containsTruncated() || snapshot->unanswered)) {
        snapshot.reset();
    }
    if (!snapshot) {
        // Unscrolled, only what lies in the probe rectangle is wanted: read only that, which the
        // deadline allows in a window the application is slow to tell whole.
        std::optional<Rect> clip;
        if (!scrolled) {
            clip = probe.insetBy(-1, -1).intersection(windowArea);
        }
        const auto read = [&](const AXUIElement& element, double deadline) {
            return area ? AccessibilityTarget::snapshotArea(ax, m_facilities.clock, m_facilities.lines,
                              AXUIElement::make(area->sharedRef(), element.messagingTimeout()), windowArea, deadline)
                        : AccessibilityTarget::snapshotWindow(ax, m_facilities.clock, m_facilities.lines, element,
                              windowArea, clip, scrolled, deadline);
        };
        // An application asked about a window for the first time builds what it is asked for as
        // it is asked; on a busy machine that takes longer than the deadline and the read stops
        // before it reaches the region, some answers come after their time-out (an element, its
        // children, the positions of a text's lines), or none comes at all. The user asked for its
        // text: read again, longer and with more time for each answer, rather than give them
        // nothing or part of it. The application has built part of it by now.
        // Unscrolled, the read covers only the region: cut short, it lacks part of the region even
        // when it found some of its text. Scrolled, it is the whole window, and does when it holds
        // the region's text.
        const auto whole = [&](const std::optional<WindowSnapshot>& taken) {
            if (!taken) {
                return false;
            }
            if (scrolled && !taken->regionEntries(probe).empty()) {
                return true;
            }
            return !taken->root.containsTruncated() && !taken->unanswered;
        };
        struct Try {
            double deadline;
            double callTimeout;
        };
        const Try tries[] = { { captureDeadline, 0 }, { lateCaptureDeadline, patience },
            { lastCaptureDeadline, std::max<double>(patience, lastCallTimeout) } };
        for (const Try& each : tries) {
            const AXUIElement element
                = each.callTimeout > 0 ? AXUIElement::make(window->sharedRef(), each.callTimeout) : *window;
            if (std::optional<WindowSnapshot> taken = read(element, each.deadline)) {
                snapshot = std::move(taken);
            }
            if (whole(snapshot)) {
                break;
            }
        }
        if (snapshot) {
            snapshot->offsetAtRead = scrolled ? scroll->offset : 0;
        }
    }
    if (!snapshot) {
        return result;
    }
    std::optional<AXCapture> capture = snapshot->clippedCapture(probe);
    if (!capture) {
        return result;
    }
    shared.snapshotCache.store(*snapshot, *window);
    capture->windowTitle = observation.windowTitle;
    capture->pageTitle = observation.pageTitle;
    capture->pageURL = observation.pageURL;

    if (!scrolled) {
        observation.wholeText = takeWholeTexts(capture->root, capture->clip.value_or(probe));
    }
    if (scrolled) {
        // The read registers where the content stands. The believed offset may lag it, as when
        // the last wheel clicks have not been believed yet: the region still begins where it was
        // anchored, at the believed offset, but ends where the pointer is over the content as it
        // stands, or the text would stop short of what the region shows.
        // A wheel click that the autoscroller has not yet seen come to rest may still be moving
        // the content, past the settle time where an application scrolls a click smoothly on a
        // busy desktop: a read since may hold rows caught on their way, which placed exactly
        // would come out twice. It is merged as a read not at rest: what it holds anew still counts,
        // where it was seen.
        const bool clicksAtRest = !scroll->goesByClicks()
            || (!scroll->rests.empty() && !(scroll->rests.back() < scroll->clicks.back()));
        const double registered = scroll->blocks.merge(snapshot->scrollAreaEntries(scroll->anchor),
            scroll->isUsable(*snapshot) && clicksAtRest, snapshot->offsetAtRead);
        const double lag = registered - scroll->offset;
        Rect clip = probe;
        if (probe.height() + lag > 0) {
            clip = Rect(probe.minX(), probe.minY() - lag, probe.width(), probe.height() + lag);
        }
        // Past the edge of the scrolling area the content moves towards, the region holds what the
        // window shows there, not the area's content: a browser gives the rows a box has not shown
        // yet at the places they would take unclipped, beyond that edge, and those are not plimmed
        // before the box shows them. Past the other edge lies what the area showed and scrolled
        // away, which the region keeps.
        const AXTreeNode* areaNode = snapshot->areaUnder(scroll->anchor);
        const std::optional<Rect> areaFrame = areaNode != nullptr ? areaNode->frame : std::nullopt;
        if (areaFrame && areaFrame->height() > 0 && registered > 0 && areaFrame->maxY() > clip.minY()
            && areaFrame->maxY() < clip.maxY()) {
            clip = Rect(clip.minX(), clip.minY(), clip.width(), areaFrame->maxY() - clip.minY());
        } else if (areaFrame && areaFrame->height() > 0 && registered < 0 && areaFrame->minY() > clip.minY()
            && areaFrame->minY() < clip.maxY()) {
            clip = Rect(clip.minX(), areaFrame->minY(), clip.width(), clip.maxY() - areaFrame->minY());
        }
        observation.regionText = scroll->blocks.text(clip, registered);
        if (m_facilities.log) {
            const qsizetype lines
                = observation.regionText.value_or(QString()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
            m_facilities.log->write(LogLevel::debug, QStringLiteral("region"),
                QStringLiteral(
                    "plimmed from a read %1 s old%2 at offset %3 registered at %4 (believed %5): %6 blocks, "
                    "%7 lines, region %8..%9, taken %10..%11, the area %12..%13")
                    .arg(m_facilities.clock.now().secondsSince(snapshot->capturedAt), 0, 'f', 3)
                    .arg(snapshot->areaOnly ? QStringLiteral(" of the area")
                                            : QStringLiteral(" of the window"))
                    .arg(snapshot->offsetAtRead)
                    .arg(registered)
                    .arg(scroll->offset)
                    .arg(scroll->blocks.blocks.size())
                    .arg(lines)
                    .arg(probe.minY(), 0, 'f', 0)
                    .arg(probe.maxY(), 0, 'f', 0)
                    .arg(clip.minY(), 0, 'f', 0)
                    .arg(clip.maxY(), 0, 'f', 0)
                    .arg(areaFrame ? areaFrame->minY() : 0, 0, 'f', 0)
                    .arg(areaFrame ? areaFrame->maxY() : 0, 0, 'f', 0));
        }
    }
    result.capture = std::move(capture);
    return result;
}

} // namespace plim
