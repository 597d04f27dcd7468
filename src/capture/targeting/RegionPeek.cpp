#include "capture/targeting/RegionPeek.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/targeting/RegionReadingState.h"
#include "capture/scrolling/ScrollSelection.h"
#include "capture/scrolling/WindowSnapshotReader.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"

#include <algorithm>

namespace plim {

namespace {

// Whether `snapshot` ran out of time with its text of the area under `anchor` ending well above the
// bottom of what the area shows.
bool endsShortOfArea(
    const WindowSnapshot& snapshot, const Point& anchor, const std::vector<ScrolledBlocks::Entry>& entries)
{
    if (!snapshot.root.containsTruncated()) {
        return false;
    }
    const AXTreeNode* area = snapshot.areaUnder(anchor);
    if (area == nullptr || !area->frame) {
        return false;
    }
    const Rect visible = area->frame->intersection(snapshot.windowFrame);
    if (visible.isNull() || visible.height() < 1) {
        return false;
    }
    double lowest = visible.minY();
    for (const ScrolledBlocks::Entry& entry : entries) {
        lowest = std::max(lowest, entry.frame.maxY());
    }
    return lowest < visible.maxY() - RegionPeek::areaShortfall * visible.height();
}

// Dates are seconds since 1970 in doubles: worked out from others, one is off by up to a few tenths
// of a microsecond.
constexpr double dateRounding = 1e-6;

// A read's pieces for the trace: how many, and the highest and lowest tops (never their text, which
// is the user's).
QString describePieces(const std::vector<ScrolledBlocks::Entry>& entries)
{
    if (entries.empty()) {
        return QStringLiteral("no pieces");
    }
    double top = entries.front().frame.minY();
    double bottom = top;
    for (const ScrolledBlocks::Entry& entry : entries) {
        top = std::min(top, entry.frame.minY());
        bottom = std::max(bottom, entry.frame.minY());
    }
    return QStringLiteral("%1 pieces, tops %2..%3").arg(entries.size()).arg(top, 0, 'f', 0).arg(bottom, 0, 'f', 0);
}

// Whether the text `snapshot` read of the scrolling area under `anchor` reaches down to the anchor:
// it holds what the region starts on.
bool readsDownToAnchor(const WindowSnapshot& snapshot, const Point& anchor)
{
    const std::vector<ScrolledBlocks::Entry> entries = snapshot.scrollAreaEntries(anchor);
    return std::any_of(entries.begin(), entries.end(),
        [&](const ScrolledBlocks::Entry& entry) { return entry.frame.maxY() >= anchor.y; });
}

} // namespace

// What one background read of blocks found, with what it was made from.
struct RegionPeek::Read {
    WindowSnapshot snapshot;
    bool scrolling = false;
    bool isNew = false;
    Rect parsed; // screen space
    std::vector<ScrolledBlocks::Entry> entries; // accessibility space
    // The read reached the scroll area under the anchor: its entries are that area's.
    bool inArea = false;
    // The read ran out of time before it reached the lower part of the area on screen.
    bool shortOfArea = false;
    // The read is of the place the region started on, taken before anything moved.
    bool startingPlace = false;
    std::optional<WindowSnapshot::Extent> extent;
    // How far its text reaches on from what the area showed (accessibility space).
    std::optional<SeenSpan> seen;
    std::vector<Rect> frames; // screen space, when not scrolling
};

RegionPeek::RegionPeek(Facilities facilities, Point anchor, BlocksHandler onBlocks)
    : m_facilities(facilities)
    , m_anchoredAt(facilities.clock.now())
    , m_self(std::make_shared<RegionPeek*>(this))
    , m_lastWindowAttempt(ScrollSelection::distantPast)
    , m_onBlocks(std::move(onBlocks))
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    m_screenHeight = m_facilities.screens.firstScreenHeight();
    m_anchor = AccessibilityTarget::axPoint(m_facilities.screens, anchor);
    m_facilities.state.currentScroll.reset();
    findWindow();
}

RegionPeek::~RegionPeek()
{
    m_findAgain.cancel();
    m_restRead.cancel();
    m_readAgain.cancel();
}

void RegionPeek::setOnContentExtent(ExtentHandler handler)
{
    m_onContentExtent = std::move(handler);
    if (m_onContentExtent && (m_contentTop || m_contentBottom)) {
        m_onContentExtent(m_contentTop, m_contentBottom);
    }
}

void RegionPeek::setOnRegistration(RegistrationHandler handler)
{
    m_onRegistration = std::move(handler);
}

void RegionPeek::setOnStartingPlaceRead(std::function<void()> handler)
{
    m_onStartingPlaceRead = std::move(handler);
    if (m_startingPlaceKnown && m_onStartingPlaceRead) {
        m_onStartingPlaceRead();
    }
}

void RegionPeek::trace(const QString& message) const
{
    if (m_facilities.log) {
        m_facilities.log->write(LogLevel::debug, QStringLiteral("region"),
            QStringLiteral("%1 %2").arg(m_facilities.clock.now().secondsSince(m_anchoredAt), 0, 'f', 3).arg(message));
    }
}

void RegionPeek::findWindow()
{
    lookUpWindow();
    if (m_window || m_findAgain.isValid()) {
        return;
    }
    // Not found (the hit test ran out of time on a busy desktop, say): looked for again while the
    // pointer rests too, or a region dragged at once to where it stays would never be read, nor
    // scrolled.
    const std::weak_ptr<RegionPeek*> weak = m_self;
    m_findAgain = m_facilities.scheduler.main().postAfter(windowLookupInterval, [weak] {
        if (const std::shared_ptr<RegionPeek*> self = weak.lock()) {
            RegionPeek& peek = **self;
            peek.m_findAgain = TaskHandle();
            if (peek.m_window) {
                return;
            }
            peek.findWindow();
            if (peek.m_window) {
                if (!peek.m_pending) {
                    peek.m_pending = peek.m_latest;
                }
                peek.refreshSnapshot();
                peek.parse();
            }
        }
    });
}

void RegionPeek::lookUpWindow()
{
    Accessibility& ax = m_facilities.accessibility;
    m_lastWindowAttempt = m_facilities.clock.now();
    if (!AccessibilityTarget::isTrusted(ax)) {
        return;
    }
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(windowLookupTimeout);
    const AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, m_anchor);
    if (hit.kind != AccessibilityTarget::HitResult::Kind::element) {
        return;
    }
    const std::optional<AXUIElement> found = AccessibilityTarget::window(ax, hit.element);
    if (!found) {
        return;
    }
    // A handle of its own, not the lookup's: its time-out is for reading the whole window.
    const std::optional<AXUIElement> window = AXUIElement::make(found->sharedRef(), readTimeout);
    const std::optional<Rect> frame = AccessibilityTarget::elementFrame(ax, *window);
    if (!frame) {
        return;
    }
    m_window = window;
    m_key = WindowSnapshotCache::Key { *window };
    m_snapshot = m_facilities.state.snapshotCache.lookup(
        *window, false, m_facilities.clock.now(), cachedSnapshotAge, *frame, *frame);
}

void RegionPeek::update(const Rect& rect)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    const bool changed = !m_latest || *m_latest != rect || m_offset != m_latestOffset;
    m_latestOffset = m_offset;
    m_latest = rect;
    if (changed) {
        m_pending = rect;
    }
    if (!m_window && m_facilities.clock.now().secondsSince(m_lastWindowAttempt) > windowLookupInterval) {
        findWindow();
    }
    refreshSnapshot();
    if (changed) {
        parse();
    }
}

bool RegionPeek::needsRefresh() const
{
    const double age = m_facilities.clock.now().secondsSince(m_snapshot->capturedAt);
    if (age > (m_scroll ? scrollingSnapshotAge : snapshotAge)) {
        return true;
    }
    // The first read has a short deadline so that something shows soon; when it ran out before
    // the window was read, the place the region starts at is read again at once, before the
    // content may scroll away.
    if (!m_scroll && m_snapshot->duration >= firstCaptureDeadline && m_snapshot->root.containsTruncated()) {
        return true;
    }
    return m_scroll && !m_snapshot->wide;
}

bool RegionPeek::contentStillMoving() const
{
    if (!m_scroll || !m_scroll->goesByClicks()) {
        return false;
    }
    // The autoscroller may take longer than the settle time to believe where the last click
    // took the content (it watches the strip, or reads the tracked element): until it has, the
    // offset a read would be taken at is one the content has left, and a read placed there, with
    // nothing before it to be registered against, would put every row it holds where it is not.
    const bool clickBelieved = m_belief && !(m_scroll->clicks.back() > m_belief->clickedAt);
    return !clickBelieved || !m_scroll->isAtRest(m_facilities.clock.now());
}

void RegionPeek::refreshSnapshot()
{
    if (!m_window || m_capturing) {
        return;
    }
    if (contentStillMoving()) {
        // Begun now, the read would be refused, and the read at rest after the move would wait
        // behind it until the autoscroller gave up waiting and scrolled on.
        return;
    }
    if (m_scroll && m_scroll->goesByClicks() && m_snapshot && !m_wantsRestRead) {
        // Where the content goes by clicks, only a read at rest after each is gathered, and the
        // next clicks wait for it: a read begun meanwhile, for freshness alone, would likely run
        // across the next clicks and keep that read waiting behind it.
        return;
    }
    if (m_snapshot && !needsRefresh() && !m_wantsRestRead) {
        return;
    }
    m_capturing = true;
    m_wantsRestRead = false;
    // Only the very first read is kept short: one that came back with nothing is no reason to
    // keep reading a slow window with a deadline too short for it.
    const double deadline = !m_snapshot && !m_firstReadPosted
        ? firstCaptureDeadline
        : (m_wantsLongRead ? longCaptureDeadline
                           : (m_scroll ? std::clamp(areaReadMargin * m_areaReadTime, scrollingCaptureDeadline,
                                             longCaptureDeadline)
                                       : captureDeadline));
    m_wantsLongRead = false;
    m_firstReadPosted = true;
    const bool wide = m_scroll != nullptr;
    const double offset = m_offset;
    Accessibility& ax = m_facilities.accessibility;
    const Clock& clock = m_facilities.clock;
    const LineNodeSource* lines = m_facilities.lines;
    SerialQueue& main = m_facilities.scheduler.main();
    const AXUIElement window = *m_window;
    const std::weak_ptr<RegionPeek*> weak = m_self;
    const bool wholeDeadline = deadline >= captureDeadline;
    const Point anchor = m_anchor;
    // While the content scrolls, only the scroll area under the anchor is read: the rest of the
    // window stands still, and a read of all of it at every place would take most of each step
    // (and run out of time on a busy desktop). The area is looked for once, by the first such read.
    const std::optional<Rect> windowFrame = m_snapshot ? std::optional(m_snapshot->windowFrame) : std::nullopt;
    const bool findArea = wide && windowFrame && m_area.state == AreaLook::State::unknown;
    const std::optional<AXUIElement> area
        = wide && windowFrame && m_area.state == AreaLook::State::found ? m_area.element : std::nullopt;
    if (findArea) {
        m_area.state = AreaLook::State::looking;
    }
    m_facilities.scheduler.postBackground([&ax, &clock, &main, lines, window, wide, deadline, offset,
                                              wholeDeadline, anchor, weak, windowFrame, findArea, area] {
        std::optional<AXUIElement> found = area;
        bool searchTimedOut = false;
        if (findArea) {
            AccessibilityTarget::ScrollAreaSearch search = AccessibilityTarget::scrollAreaElement(ax, window, anchor);
            found = std::move(search.area);
            searchTimedOut = search.timedOut;
        }
        std::optional<WindowSnapshot> snapshot = found
            ? AccessibilityTarget::snapshotArea(ax, clock, lines, *found, *windowFrame, deadline)
            : AccessibilityTarget::snapshotWindow(ax, clock, lines, window, std::nullopt, std::nullopt, wide, deadline);
        bool reachedArea = false;
        bool areaWhole = false;
        bool anchorRead = false;
        if (snapshot) {
            snapshot->offsetAtRead = offset;
            const AXTreeNode* area = snapshot->areaUnder(anchor);
            reachedArea = area != nullptr;
            areaWhole = area != nullptr && !area->containsTruncated();
            if (!wide && reachedArea && !areaWhole) {
                anchorRead = readsDownToAnchor(*snapshot, anchor);
            }
        }
        main.post([weak, snapshot = std::move(snapshot), wholeDeadline, reachedArea, areaWhole, anchorRead,
                      findArea, searchTimedOut, found = std::move(found)]() mutable {
            if (const std::shared_ptr<RegionPeek*> self = weak.lock()) {
                RegionPeek& peek = **self;
                if (findArea) {
                    peek.m_area.element = found;
                    ++peek.m_area.searches;
                    if (found) {
                        peek.m_area.state = AreaLook::State::found;
                        if (peek.m_scroll) {
                            peek.m_scroll->area = found;
                        }
                    } else if (searchTimedOut && peek.m_area.searches < areaSearchLimit) {
                        // The window did not answer the search in time: what it would have found is
                        // unknown, and the next read looks again.
                        peek.m_area.state = AreaLook::State::unknown;
                    } else {
                        peek.m_area.state = AreaLook::State::none;
                    }
                    peek.trace(found
                            ? QStringLiteral("the area under the anchor found")
                            : (peek.m_area.state == AreaLook::State::unknown
                                    ? QStringLiteral("the search for the area ran out of time")
                                    : QStringLiteral("no area under the anchor: the window is read whole")));
                }
                peek.adoptSnapshot(std::move(snapshot), wholeDeadline, reachedArea, areaWhole, anchorRead);
            }
        });
    });
}

void RegionPeek::adoptSnapshot(
    std::optional<WindowSnapshot> snapshot, bool wholeDeadline, bool reachedArea, bool areaWhole, bool anchorRead)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    m_capturing = false;
    if (snapshot && snapshot->areaOnly && !reachedArea && !snapshot->root.containsTruncated()) {
        // The area read whole does not hold the anchor (its frame says otherwise): it is not the
        // area the region scrolls, and the window is read whole from now on.
        const std::optional<Rect>& frame = snapshot->root.frame;
        trace(QStringLiteral("the area read alone (%1, %2) does not hold the anchor at %3: the window is read whole")
                  .arg(snapshot->root.role.value_or(QStringLiteral("no role")))
                  .arg(frame ? QStringLiteral("%1..%2").arg(frame->minY(), 0, 'f', 0).arg(frame->maxY(), 0, 'f', 0)
                             : QStringLiteral("no frame"))
                  .arg(m_anchor.y, 0, 'f', 0));
        m_area = AreaLook { AreaLook::State::none, std::nullopt, m_area.searches };
        if (m_scroll) {
            m_scroll->area.reset();
        }
        snapshot.reset();
    }
    const bool adopted = snapshot.has_value();
    if (snapshot) {
        // A read that ran out of time with the whole deadline is the best there is of a window this
        // slow to read, once its text of the scrolling area reaches down to the anchor: waiting
        // longer would only let the content scroll away unread. One that ran out before it got
        // there holds none of what the region starts on, even where it holds the area itself (a
        // text view whose lines were still to come): scrolled from there, the first read after the
        // first click would have nothing to be placed by, and the lines above it would be lost. It
        // is read again, with the long deadline. One that read the scrolling area whole before it
        // ran out holds all of it.
        const bool best
            = !snapshot->root.containsTruncated() || (wholeDeadline && reachedArea && anchorRead) || areaWhole;
        if (!m_scroll && !m_startingPlaceKnown && !best && wholeDeadline) {
            m_wantsLongRead = true;
        }
        if (!m_scroll) {
            trace(QStringLiteral("window read began %1 for %2 s%3%4%5")
                      .arg(snapshot->capturedAt.addingSeconds(-snapshot->duration).secondsSince(m_anchoredAt), 0, 'f', 3)
                      .arg(snapshot->duration, 0, 'f', 3)
                      .arg(snapshot->root.containsTruncated() ? QStringLiteral(", cut short") : QString())
                      .arg(reachedArea ? (areaWhole ? QStringLiteral(", holds the area whole")
                                                    : (anchorRead ? QStringLiteral(", holds the area down to the anchor")
                                                                  : QStringLiteral(", holds the area"))) : QString())
                      .arg(best ? QStringLiteral(": the starting place") : QString()));
        }
        m_snapshot = std::move(snapshot);
        if (!m_scroll && !m_startingPlaceKnown && best) {
            m_startingPlaceKnown = true;
            if (m_onStartingPlaceRead) {
                m_onStartingPlaceRead();
            }
        }
    }
    if (!m_pending) {
        m_pending = m_latest;
    }
    parse();
    // A first read cut short by its deadline is followed at once by one with the whole deadline,
    // not at the next pointer move: the pointer may rest below the area from now on, and
    // scrolling waits for that read of where the region starts.
    const bool startingPlaceDue = !m_scroll && !m_startingPlaceKnown;
    if (!adopted && (startingPlaceDue || m_scroll)) {
        // The window gave nothing this time (it was busy, or between two states): the place is
        // still unread, and the autoscroller waits for it.
        readAgainSoon();
    } else if (m_wantsRestRead || startingPlaceDue) {
        refreshSnapshot();
    }
}

void RegionPeek::readAgainSoon()
{
    if (m_readAgain.isValid()) {
        return;
    }
    const std::weak_ptr<RegionPeek*> weak = m_self;
    m_readAgain = m_facilities.scheduler.main().postAfter(retryDelay, [weak] {
        if (const std::shared_ptr<RegionPeek*> self = weak.lock()) {
            RegionPeek& peek = **self;
            peek.m_readAgain = TaskHandle();
            if (peek.m_scroll) {
                peek.readAgain();
            } else if (!peek.m_startingPlaceKnown) {
                peek.refreshSnapshot();
            }
        }
    });
}

void RegionPeek::readAgain()
{
    if (!m_scroll) {
        return;
    }
    const double sinceMove = m_facilities.clock.now().secondsSince(m_scroll->lastMovedAt);
    if (!m_scroll->isAtRest(m_facilities.clock.now()) && sinceMove < restReadDelay) {
        // The content moved meanwhile: the read at rest after that move reads it.
        if (!m_restRead.isValid()) {
            scheduleRestRead(restReadDelay - sinceMove);
        }
        return;
    }
    m_wantsRestRead = true;
    if (!m_pending) {
        m_pending = m_latest;
    }
    refreshSnapshot();
}

void RegionPeek::scheduleRestRead(double delay)
{
    m_restRead.cancel();
    // The read at rest reads the place at hand: a try again due before it would only read it twice.
    m_readAgain.cancel();
    m_readAgain = TaskHandle();
    const std::weak_ptr<RegionPeek*> weak = m_self;
    m_restRead = m_facilities.scheduler.main().postAfter(delay, [weak] {
        if (const std::shared_ptr<RegionPeek*> self = weak.lock()) {
            (*self)->readAtRest();
        }
    });
}

void RegionPeek::readAtRest()
{
    m_restRead = TaskHandle();
    if (!m_scroll || !m_window) {
        return;
    }
    m_wantsRestRead = true;
    if (!m_pending) {
        m_pending = m_latest;
    }
    refreshSnapshot();
}

Rect RegionPeek::toAccessibility(const Rect& rect) const
{
    return Rect(rect.minX(), m_screenHeight - rect.maxY(), rect.width(), rect.height());
}

void RegionPeek::parse()
{
    if (m_parsing || !m_pending || !m_snapshot) {
        return;
    }
    const Rect rect = *m_pending;
    m_pending.reset();
    m_parsing = true;

    Read read;
    read.startingPlace = m_startingPlace && m_scroll;
    read.snapshot = read.startingPlace ? *m_startingPlace : *m_snapshot;
    read.scrolling = m_scroll != nullptr;
    read.isNew = m_recordedSnapshot != read.snapshot.capturedAt;
    if (m_scroll) {
        m_recordedSnapshot = read.snapshot.capturedAt;
        if (m_startingPlace) {
            m_startingPlace.reset();
            // The newer read still waits its turn.
            if (m_snapshot->capturedAt != read.snapshot.capturedAt) {
                m_pending = rect;
            }
        }
    }
    read.parsed = rect;
    const Rect axRect = toAccessibility(rect);
    const Point anchor = m_anchor;
    const double screenHeight = m_screenHeight;
    SerialQueue& main = m_facilities.scheduler.main();
    const std::weak_ptr<RegionPeek*> weak = m_self;
    m_facilities.scheduler.postBackground(
        [read = std::move(read), axRect, anchor, screenHeight, &main, weak]() mutable {
            if (read.scrolling) {
                if (read.isNew) {
                    read.inArea = read.snapshot.areaUnder(anchor) != nullptr;
                    read.entries = read.snapshot.scrollAreaEntries(anchor);
                    read.shortOfArea = endsShortOfArea(read.snapshot, anchor, read.entries);
                    // A read that ran out of time may have left out any part of the text: it
                    // vouches for nothing beyond what it shows.
                    if (!read.snapshot.root.containsTruncated()) {
                        read.seen = read.snapshot.seenSpan(read.entries, anchor);
                    }
                    if (read.snapshot.wide) {
                        read.extent = read.snapshot.contentExtent(anchor);
                    }
                }
            } else {
                read.entries = read.snapshot.regionEntries(axRect);
                read.frames = AccessibilityTarget::flipFrames(read.entries, screenHeight);
            }
            main.post([weak, read = std::move(read)]() mutable {
                if (const std::shared_ptr<RegionPeek*> self = weak.lock()) {
                    (*self)->applyBlocks(std::move(read));
                }
            });
        });
}

void RegionPeek::applyBlocks(Read read)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    m_parsing = false;
    if (m_window) {
        m_facilities.state.snapshotCache.store(read.snapshot, *m_window);
    }
    if (read.scrolling && m_scroll) {
        double shift = 0;
        // A refused read leaves its place unread: the autoscroller waits for a read of it before
        // it scrolls on, so it is read again, soon or once the content is at rest.
        bool refused = false;
        m_areaSeen = m_areaSeen || (read.isNew && read.inArea);
        const Date began = read.snapshot.capturedAt.addingSeconds(-read.snapshot.duration);
        // A read begun at the belief itself is not before it, though its start, worked out from
        // when it ended and how long it took, may come out a rounding error earlier.
        const bool beforeBelief
            = m_belief && began > m_belief->clickedAt && began < m_belief->at.addingSeconds(-dateRounding);
        if (read.isNew && m_scroll->goesByClicks() && (!m_scroll->isSettled(read.snapshot) || beforeBelief)) {
            // A click moves the content by a jump that takes a moment to finish, and the offset
            // it reached is believed only then: a read across a click, or begun while the content
            // still moved, shows it at no offset it names. The read at rest after each click,
            // which the autoscroller waits for, takes its place.
            read.isNew = false;
            read.extent.reset();
            refused = true;
        } else if (read.isNew && m_scroll->goesByClicks() && read.shortOfArea && !read.startingPlace) {
            // Registered, its text alone (a list above the lines at hand, say) could place the
            // content anywhere; the place at hand is read again with more time. Not the place the
            // region started on, which is taken as far as it was read: read before any click, at
            // offset 0, it needs no registration to be placed, and the lines the first click takes
            // out of view are nowhere else.
            read.isNew = false;
            read.extent.reset();
            refused = true;
            m_wantsLongRead = true;
        } else if (read.isNew && m_areaSeen && !read.inArea) {
            // A read that ran out of time before it reached the scrolling area gives the text around
            // it, which stands still: registered, it would say the area had not moved.
            read.isNew = false;
            read.extent.reset();
            refused = true;
        }
        const QString readStory = QStringLiteral("read began %1 for %2 s at offset %3%4%5%6: %7")
                                      .arg(began.secondsSince(m_anchoredAt), 0, 'f', 3)
                                      .arg(read.snapshot.duration, 0, 'f', 3)
                                      .arg(read.snapshot.offsetAtRead)
                                      .arg(read.snapshot.root.containsTruncated() ? QStringLiteral(", cut short") : QString())
                                      .arg(read.inArea ? QString() : QStringLiteral(", outside the area"))
                                      .arg(m_scroll->isUsable(read.snapshot) ? QStringLiteral(", settled") : QString())
                                      .arg(describePieces(read.entries));
        if (refused) {
            trace(readStory + QStringLiteral(", refused"));
        } else if (!read.isNew) {
            trace(QStringLiteral("read again of the one before, at offset %1").arg(m_offset));
        }
        if (read.isNew && (read.inArea || read.snapshot.areaOnly) && !read.snapshot.root.containsTruncated()) {
            m_areaReadTime = read.snapshot.duration;
        }
        if (read.isNew) {
            shift = m_scroll->blocks.merge(
                read.entries, m_scroll->isUsable(read.snapshot), read.snapshot.offsetAtRead);
            trace(readStory + QStringLiteral(", registered at %1, %2 blocks").arg(shift).arg(m_scroll->blocks.blocks.size()));
            if (!read.entries.empty() && m_onRegistration) {
                m_registered = shift;
                std::optional<SeenSpan> seen;
                if (read.seen) {
                    seen = SeenSpan { read.seen->top + shift, read.seen->bottom + shift };
                }
                m_onRegistration(read.snapshot.offsetAtRead, shift, seen,
                    m_scroll->blocks.lastRead && m_scroll->blocks.lastRead->measured);
            }
        }
        if (read.extent) {
            bool grew = false;
            if (read.extent->bottom
                && (!m_contentBottom || *read.extent->bottom + shift > *m_contentBottom)) {
                m_contentBottom = *read.extent->bottom + shift;
                grew = true;
            }
            if (read.extent->top && (!m_contentTop || *read.extent->top + shift < *m_contentTop)) {
                m_contentTop = *read.extent->top + shift;
                grew = true;
            }
            if (grew && m_onContentExtent) {
                m_onContentExtent(m_contentTop, m_contentBottom);
            }
        }
        const Rect clip = toAccessibility(m_latest.value_or(read.parsed));
        publish(
            AccessibilityTarget::flipFrames(m_scroll->blocks.orderedBlocks(clip, m_offset), m_screenHeight));
        // A read begun or due since covers the place as well.
        if (refused && !m_capturing && !m_wantsRestRead && !m_restRead.isValid()) {
            readAgainSoon();
        }
    } else if (m_latest == read.parsed && !m_scroll) {
        publish(std::move(read.frames));
    }
    parse();
}

void RegionPeek::publish(std::vector<Rect> frames)
{
    m_publishedFrames = std::move(frames);
    if (m_onBlocks) {
        m_onBlocks(m_publishedFrames);
    }
}

void RegionPeek::beginScroll(double offset, Date movedAt)
{
    if (m_scroll || !m_key) {
        return;
    }
    m_scroll = std::make_shared<ScrollSelection>(*m_key, m_anchor);
    if (m_area.state == AreaLook::State::found) {
        m_scroll->area = m_area.element;
    }
    m_facilities.state.currentScroll = m_scroll;
    // What the window showed before the first move is the start of the selection. A wide read
    // taken later may no longer hold it (a text view gives only its visible lines), so it is
    // gathered even when a new read comes first; one still under way at the move is not it.
    if (m_snapshot && m_snapshot->offsetAtRead == offset && m_snapshot->capturedAt <= movedAt) {
        m_startingPlace = m_snapshot;
        if (!m_pending) {
            m_pending = m_latest;
        }
    }
    trace(QStringLiteral("scrolling begins at offset %1, %2").arg(offset).arg(m_startingPlace
        ? QStringLiteral("the read before it (begun %1 for %2 s%3) is its start")
              .arg(m_startingPlace->capturedAt.addingSeconds(-m_startingPlace->duration).secondsSince(m_anchoredAt), 0, 'f', 3)
              .arg(m_startingPlace->duration, 0, 'f', 3)
              .arg(m_startingPlace->root.containsTruncated() ? QStringLiteral(", cut short") : QString())
        : QStringLiteral("no read before it")));
}

void RegionPeek::noteClick(Date at)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    beginScroll(m_offset, at);
    if (m_scroll) {
        m_scroll->noteClick(at);
        trace(QStringLiteral("click"));
    }
}

void RegionPeek::setOffset(double offset)
{
    PLIM_ASSERT_ON_QUEUE(m_facilities.scheduler.main());
    if (offset == m_offset) {
        return;
    }
    const double old = m_offset;
    m_offset = offset;
    const Date now = m_facilities.clock.now();
    beginScroll(old, now);
    trace(QStringLiteral("offset %1").arg(offset));
    if (m_scroll) {
        m_scroll->offset = offset;
        if (m_scroll->goesByClicks()) {
            // The content moved at the clicks, each noted as it went; their offset is believed
            // once it has come to rest, so the read at rest may begin as soon as the clicks are
            // settled. A read begun before this belief names an offset the content has left.
            m_belief = Belief { m_scroll->lastMovedAt, now };
            // The autoscroller believes where clicks took the content only once it has seen it
            // stand still (or waited the settle time where it cannot see it): it is at rest now,
            // and the read of it may begin at once.
            m_scroll->noteRest(now);
            // The offset a read at rest registered needs no read of its own: that read was it.
            if (offset != m_registered) {
                scheduleRestRead(0);
            }
        } else {
            m_scroll->noteMove(now);
            scheduleRestRead(restReadDelay);
        }
        if (!m_scroll->blocks.blocks.empty()) {
            publish(AccessibilityTarget::flipFrames(
                m_scroll->blocks.orderedBlocks(std::nullopt, offset), m_screenHeight));
            return;
        }
    }
    if (!m_publishedFrames.empty()) {
        std::vector<Rect> moved;
        for (const Rect& frame : m_publishedFrames) {
            moved.push_back(frame.offsetBy(0, offset - old));
        }
        publish(std::move(moved));
    }
}

} // namespace plim
