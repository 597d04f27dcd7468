#pragma once

#include "capture/scrolling/ScrolledBlocks.h"
#include "capture/scrolling/WindowSnapshot.h"
#include "capture/scrolling/WindowSnapshotCache.h"
#include "model/Date.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"
#include "platform/Scheduler.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

class Accessibility;
class Clock;
class LineNodeSource;
class Log;
class Scheduler;
class ScrollSelection;
class Screens;
class Workspace;
struct RegionReadingState;

// Reads a region live while its rectangle is being dragged: finds the window under the anchor,
// keeps a snapshot of it fresh in the background, and publishes the frames of the text blocks
// inside the rectangle to its owner (the pointer aim controller, which shows them in the region
// highlight). While the content scrolls under the rectangle it follows the offset it is given,
// gathers the blocks seen at every scroll position into the shared scroll selection, and reports
// the content's extent and each registration of a read. Once the offset has stood still for the
// settle time (where wheel clicks move the content, once the last click has: their offset is
// believed only when the content is at rest) it reads the window again, so that the place where
// the content came to rest is read at rest even when nothing else moves (the pointer held still, a scroll
// that goes click by click and waits for that read). A read that gives nothing, or that cannot be gathered
// (taken across a click, or cut short before the scrolling area), leaves its place unread: that place is read
// again, never skipped, and so is the place the region starts on until a read holds its area.
//
// Threads: made, called and destroyed on the main thread; the callbacks run there. Snapshot
// captures and block reads run as background tasks of the Scheduler, one of each at a time, on
// copies; their results come back through the main queue and are dropped when this object is
// gone. Rectangles given and published are in the screen space; it works in the accessibility
// space inside. Nothing fails loudly: what cannot be read is simply not published.
class RegionPeek {
public:
    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const Clock& clock;
        Scheduler& scheduler;
        RegionReadingState& state;
        // Breaks text elements into their lines in snapshots; may be null.
        const LineNodeSource* lines = nullptr;
        // Told, at debug level, what each read of a scrolling region gave and where it was placed;
        // may be null.
        Log* log = nullptr;
    };
    using BlocksHandler = std::function<void(const std::vector<Rect>&)>;
    using ExtentHandler = std::function<void(std::optional<double> top, std::optional<double> bottom)>;
    // `seen`: how far the read's text reaches on from what the area showed, in content
    // coordinates (placed with `shift`); `measured`: the read's pieces told the shift
    // (ScrolledBlocks::ScreenRead::measured).
    using RegistrationHandler
        = std::function<void(double offsetAtRead, double shift, std::optional<SeenSpan> seen, bool measured)>;

    static constexpr float windowLookupTimeout = 0.08f;
    static constexpr double windowLookupInterval = 0.2;
    static constexpr double cachedSnapshotAge = 1.0;
    static constexpr double snapshotAge = 1.0;
    static constexpr double scrollingSnapshotAge = 0.5;
    static constexpr double firstCaptureDeadline = 0.35;
    static constexpr double captureDeadline = 1.5;
    static constexpr double scrollingCaptureDeadline = 1.0;
    // Each call of a read of the window may take this long. The window is found with the short
    // time-out of a lookup under the pointer, but an application on a busy desktop answers the
    // many calls of a whole read slower than that: with the lookup's time-out they would fail, and
    // the read would come back empty or without the scrolling area.
    static constexpr double readTimeout = 0.5;
    // A read that ran out of time while the content goes by clicks, and whose text ends higher than
    // this share of the visible area above its bottom, stopped before the place at hand (a long
    // list above the lines read first): it is refused, and read again with `longCaptureDeadline`.
    // So is a read of the starting place given the whole deadline that ran out before its text
    // of the scrolling area reached the anchor.
    static constexpr double areaShortfall = 0.25;
    static constexpr double longCaptureDeadline = 3.0;
    // While the content scrolls, a read of the area is given at least this many times as long as
    // the last one that read it whole took (up to `longCaptureDeadline`): a window whose area
    // takes longer to read than `scrollingCaptureDeadline` on a busy desktop (a text view whose
    // lines come all at once, or not at all) would otherwise have every first read at each place
    // cut short and thrown away, and be read twice at every place.
    static constexpr double areaReadMargin = 1.5;
    // A read that came back with nothing (the window did not answer), or that was refused, while
    // its place is still to be read is tried again after this pause: soon, but not back to back
    // with a window that answers at once and keeps giving nothing.
    static constexpr double retryDelay = 0.2;
    // The read at rest follows the last offset change by the settle time and a little more, so
    // that it counts as settled (timers may fire a little early).
    static constexpr double restReadDelay = 0.35;
    // A search for the scroll area under the anchor that ran out of time is made again by the
    // next read, until this many have been made; the window is then read whole.
    static constexpr int areaSearchLimit = 3;

    // `anchor` in the screen space. Clears the shared scroll selection and looks for the window.
    RegionPeek(Facilities facilities, Point anchor, BlocksHandler onBlocks);
    ~RegionPeek();
    RegionPeek(const RegionPeek&) = delete;
    RegionPeek& operator=(const RegionPeek&) = delete;

    // Setting it calls the new handler at once when an extent is already known.
    void setOnContentExtent(ExtentHandler handler);
    void setOnRegistration(RegistrationHandler handler);
    // Called once, when a whole read of the window taken before the content first moved is in, or
    // a read given the whole deadline that ran out once its text of the scrolling area reached the
    // anchor: what the region starts on is known, and scrolling may take it out of view.
    void setOnStartingPlaceRead(std::function<void()> handler);

    // The autoscroller's accumulated offset (points, positive towards the content's end).
    void setOffset(double offset);
    // The autoscroller posted a whole wheel click at `at`. The content jumps then, though the
    // offset it moved to is believed only once it has come to rest; a read taken across the click
    // is not gathered.
    void noteClick(Date at);
    // The region's current rectangle, on every pointer move.
    void update(const Rect& rect);

    const std::vector<Rect>& publishedFrames() const { return m_publishedFrames; }
    std::optional<double> contentTop() const { return m_contentTop; }
    std::optional<double> contentBottom() const { return m_contentBottom; }

private:
    struct Read;

    // Looks for the window under the anchor, and again every `windowLookupInterval` until found.
    void findWindow();
    void lookUpWindow();
    // Makes the scroll selection at the content's first move, from an offset of `offset`; what
    // the window showed before (read by `movedAt`) is the selection's start.
    void beginScroll(double offset, Date movedAt);
    void readAtRest();
    void refreshSnapshot();
    bool needsRefresh() const;
    // `wholeDeadline`: the read was given `captureDeadline`, not the short first one;
    // `reachedArea`: it holds the scrolling area under the anchor; `areaWhole`: all of it;
    // `anchorRead`: its text of that area reaches down to the anchor.
    void adoptSnapshot(std::optional<WindowSnapshot> snapshot, bool wholeDeadline, bool reachedArea, bool areaWhole,
        bool anchorRead);
    // Reads the place at hand again, after `retryDelay`, when a read of it came back with nothing
    // or was refused.
    void readAgainSoon();
    // Reads the place at hand again: a read of it was refused.
    void readAgain();
    // The read at rest, `delay` seconds from now.
    void scheduleRestRead(double delay);
    // Whether a read begun now would be refused or misplaced: the content moves by clicks, and
    // moved less than the settle time ago or where the last click took it is not believed yet. The
    // read at rest after that move, or at the belief, takes its place.
    bool contentStillMoving() const;
    void parse();
    void applyBlocks(Read read);
    void publish(std::vector<Rect> frames);
    // One debug line of the scrolling region's story, when a log was given.
    void trace(const QString& message) const;
    Rect toAccessibility(const Rect& rect) const;

    Facilities m_facilities;
    // When the region was anchored: the trace's times count from it.
    Date m_anchoredAt;
    // Lent weakly to background work, which finds it empty once this object is gone.
    std::shared_ptr<RegionPeek*> m_self;

    Point m_anchor;
    std::optional<AXUIElement> m_window;
    // The scroll area under the anchor, read alone while the content scrolls.
    struct AreaLook {
        enum class State { unknown, looking, found, none };
        State state = State::unknown;
        std::optional<AXUIElement> element;
        int searches = 0;
    };
    AreaLook m_area;
    std::optional<WindowSnapshotCache::Key> m_key;
    Date m_lastWindowAttempt;
    double m_screenHeight = 0;
    BlocksHandler m_onBlocks;
    std::optional<WindowSnapshot> m_snapshot;
    // The read of the place the content was at when it first moved, while it still waits to be
    // gathered into the scroll selection.
    std::optional<WindowSnapshot> m_startingPlace;
    std::optional<double> m_contentBottom;
    std::optional<double> m_contentTop;
    ExtentHandler m_onContentExtent;
    RegistrationHandler m_onRegistration;
    std::function<void()> m_onStartingPlaceRead;
    bool m_startingPlaceKnown = false;
    // A read while scrolling has reached the scroll area under the anchor.
    bool m_areaSeen = false;
    bool m_capturing = false;
    bool m_firstReadPosted = false;
    bool m_parsing = false;
    std::optional<Rect> m_pending;
    std::optional<Rect> m_latest;
    double m_latestOffset = 0;
    std::optional<Date> m_recordedSnapshot;
    // When the last offset of a scroll by clicks was believed, and when the last click it believes
    // went: a read begun between the two names the offset the content had left.
    struct Belief {
        Date clickedAt;
        Date at;
    };
    std::optional<Belief> m_belief;
    // The shift the last read registered.
    std::optional<double> m_registered;
    double m_offset = 0;
    std::shared_ptr<ScrollSelection> m_scroll;
    TaskHandle m_restRead; // the read once the offset has stood still
    TaskHandle m_readAgain; // the next try after a read that gave nothing
    TaskHandle m_findAgain; // the next look for the window after one that found none
    bool m_wantsRestRead = false; // that read is due but waits for the capture in flight
    bool m_wantsLongRead = false; // the next read gets `longCaptureDeadline`
    double m_areaReadTime = 0; // how long the last read that held the area whole took
    std::vector<Rect> m_publishedFrames;
};

} // namespace plim
