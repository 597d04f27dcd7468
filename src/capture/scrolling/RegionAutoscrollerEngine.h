#pragma once

#include "capture/scrolling/AutoscrollCore.h"
#include "capture/scrolling/RegionAutoscroller.h"
#include "capture/scrolling/StripProbe.h"
#include "model/Date.h"
#include "platform/Scheduler.h"

#include <deque>
#include <memory>
#include <optional>

namespace plim {

class Accessibility;
class Clock;

// The autoscroll engine behind a RegionAutoscroller: decides when scrolling runs (the edge bands
// at every pointer move), ticks every 16 ms while it does, asks the AutoscrollCore for each step,
// posts the wheel events, runs the strip probe and pairs its samples with the steps posted in
// between, looks for a new tracked element after blind ticks, and reports each new offset.
//
// A wheel that scrolls in whole clicks (WheelPoster::clickPixels) moves the content in jumps of
// the application's choosing, often several rows, while a read of the region takes a moment: the
// content must stand still while it is read, and it must not move on further than the area shows
// between two reads, or rows would pass unseen. There the engine scrolls in bursts: the first
// burst is one click, whose movement is measured (by the tracked element's frame where it moved
// with the content, else on the strip between a sample before the click and one at rest after it,
// or by the read that follows); every later burst posts clicks at the
// rate the speed asks for, each counted as one measured click, until the next would carry the
// content further than `burstShare` of the viewport from where the last read saw it. Then it lets
// the content come to rest, believes the burst's movement (measured on the strip, else counted)
// kept within the content's known edges, and waits for a registration of a read taken at that
// belief before the next burst. The registered shift is what the content really shows, so the
// belief becomes it; a burst that moved less than it counted (it met the content's end) is
// followed by a lone click. Bursts that moved nothing, several in a row, mark the end of the content that
// way; measured on the strip, such a burst is never believed at all. The tracked element is not
// read there. A click goes where the pointer is, kept inside the viewport, and so lands on the
// viewport's edge while the pointer is past it; but an application may lay something else over
// that edge (a notice bar along the bottom of a text view), which takes the click and moves
// nothing. Until a click there has moved the content, still clicks do not mark its end: the
// clicks go to the point where the scroll area was found instead (the region's anchor), which
// the area is known to cover, and only clicks that move nothing there mark the end.
//
// Threads: every member runs on the engine's own serial queue "app.plim.Plim.autoscroll" (asserted
// in debug builds); `make` and `queue` may be called from anywhere. The timer, the delayed probe
// stop and the strip probe's samples hold the engine weakly, so nothing it started outlives it:
// its destructor cancels the timer and stops the strip probe. After `stop` nothing is posted or
// reported again, also for ticks and samples already queued.
class RegionAutoscroller::Engine : public std::enable_shared_from_this<RegionAutoscroller::Engine> {
public:
    // One tick whose core answer was `post`: when (uptime), the step, and the amount counted.
    struct TickRecord {
        double t = 0;
        double step = 0;
        double counted = 0;

        bool operator==(const TickRecord&) const = default;
    };
    // The steps and counted amounts whose effect falls between two samples.
    struct WindowSums {
        double steps = 0;
        double counted = 0;

        bool operator==(const WindowSums&) const = default;
    };
    struct Extent {
        std::optional<double> top;
        std::optional<double> bottom;

        bool operator==(const Extent&) const = default;
    };

    static constexpr double tickInterval = 0.016;
    static constexpr double tickLeeway = 0.002;
    // No step is posted until the strip probe's first sample, for at most this long.
    static constexpr double probeWait = 0.4;
    // The capture keeps running across pauses shorter than this.
    static constexpr double probeStopDelay = 0.35;
    static constexpr double tickHistory = 2.0;
    // A posted step shows on screen this much later.
    static constexpr double stepLatency = 0.012;
    // The wheel event's location keeps this far inside the viewport.
    static constexpr double locationInset = 2;
    static constexpr double reacquireTimeout = 0.05;
    // Whole clicks: how long the content takes to come to rest after one (the region reader's own
    // measure of a settled read), and how long a read of it is waited for before scrolling on:
    // on a busy desktop a read takes up to its second of deadline after the read at rest begins,
    // and one refused (it never reached the area, or stopped short of it) is read again with up to
    // three seconds, which must fit in as well.
    static constexpr double clickSettle = 0.3;
    // Where the strip shows the content standing still this long after it moved the whole way a
    // burst's clicks count, it is at rest before the settle time is out.
    static constexpr double restSpan = 0.05;
    // Where the strip cannot tell how far the burst moved (its first click, or a burst further
    // than the strip's search reaches), the content has moved and stood still this long since.
    static constexpr double unmeasuredRestSpan = 0.12;
    // How far, in pixel rows, what the strip shows the burst moved may be from what it counts.
    static constexpr double restTolerance = 2;
    // Two strip samples whose rows differ by no more than this many gray levels show the same.
    static constexpr double stillRowDifference = 0.5;
    static constexpr double clickReadWait = 5.0;
    // How long after settling a strip sample of the content at rest is waited for.
    static constexpr double clickSampleWait = 0.2;
    // How far one burst of clicks may carry the content, as a share of the viewport's height: the
    // rest is what two reads share, and what places the second on the first. Where the last read
    // held text beyond what the area showed (a browser gives every row of a box), the burst may go
    // on until what the area then shows shares no more than that rest with the text read.
    static constexpr double burstShare = 0.75;
    // Clicks in a row that moved nothing before the content is taken to end that way. An
    // application busy answering the region's reads may let one click go by, or take it after
    // its settle time; taken for the end, that one would stop the scroll for good partway.
    static constexpr int stillClicksAtEnd = 3;
    // How far the tracked element's height may change while it still counts as the same frame.
    static constexpr double trackedHeightTolerance = 2;
    // While nothing scrolls, the pointer's place is compared with the anchor this often: a
    // pointer moved from it into an edge band starts the ticks, also where the owner never heard
    // of the move (its start came before the area was found, or the desktop's motion went
    // unreported on a busy desktop).
    static constexpr double startPollInterval = 0.1;
    // How far the pointer must stand from the anchor to count as moved: a region anchored in an
    // edge band does not scroll before the user moves.
    static constexpr double startPollMove = 2;

    // Where a whole-click wheel stands.
    struct Stepping {
        enum class Phase {
            ready, // the next burst may begin
            clicking, // a burst is under way: its clicks go at the speed's rate
            settling, // the burst's last click went; the content may still be moving
            reading, // the click's movement is believed; waiting for a read taken at that belief
        };
        double clickPixels = 0;
        double perClick = 0; // content points the last measured click moved
        // A click's movement was measured (on the strip or by a read): bursts may count on it.
        bool perClickKnown = false;
        // A read at rest told what a click moves: the strip's measure no longer replaces it.
        bool perClickRead = false;
        Phase phase = Phase::ready;
        bool clicked = false; // a click has gone
        double clickedAt = 0; // uptime of the last click
        int clicks = 0; // the clicks of the burst under way, or of the last one
        double credit = 0; // points of speed not yet spent on clicks in the burst under way
        double sign = 0; // +1 forward, -1 backward: the way of the last click
        double before = 0; // the offset before the last burst
        // `before` is known, not believed: offset 0, where the selection began, or a registration.
        bool beforeRead = true;
        double stuck = 0; // the way in which clicks moved nothing (the content's end); 0 for none
        int stillClicks = 0; // the clicks in a row, the way of the last, that moved nothing
        // The strip sample before the last burst, when the strip probe runs.
        std::optional<StripProbe::Sample> beforeSample;
        // The last burst's movement was measured on the strip, not counted.
        bool measured = false;
        // Clicks go to the point where the area was found, not to the pointer's place.
        bool atAreaPoint = false;
        // A click has moved the content, as the strip or a read showed.
        bool everMoved = false;
        // The last burst moved the content less than its clicks count: it met the content's end, or
        // the application let clicks go by. The next burst is one click.
        bool fellShort = false;
        // How far the text of the last registered read reaches on from what the area showed
        // (content coordinates): a burst may carry the content on within it, once a read that
        // said so (one that did not run out of time) has told what a click moves.
        std::optional<SeenSpan> seen;
        bool perClickSure = false;
        // When (the sample's uptime) the strip showed the content at rest after the last burst;
        // none until it has.
        std::optional<double> restSeenAt;
        // The tracked element's frame where the content stood when scrolling began (offset 0).
        std::optional<Rect> startFrame;
        // The ways the content may have gone since scrolling began: the ways clicks asked for,
        // and the way a move seen against its clicks went (the application scrolls the other way
        // round). An offset on the side of 0 that no way reaches is never believed.
        bool wentForward = false;
        bool wentBackward = false;

        bool operator==(const Stepping&) const = default;
    };
    static constexpr int maximumSearchRows = 400;

    static std::shared_ptr<Engine> make(Scheduler& scheduler, Accessibility& accessibility,
        const Clock& clock, PointerReader pointer, WheelPoster postWheel, Log* log = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SerialQueue& queue() const { return *m_queue; }
    std::shared_ptr<SerialQueue> sharedQueue() const { return m_queue; }

    // Receives each new offset, on the engine's queue.
    void setReport(std::function<void(double)> report);
    // Receives the date of each whole click right after it was posted, on the engine's queue.
    void setClickReport(std::function<void(Date)> report);

    // Starts the ticks when the pointer is in an edge band; before the area is installed, the
    // install starts them.
    void start();
    void stop();
    void registerReading(
        double shift, double believed, std::optional<SeenSpan> seen = std::nullopt, bool measured = true);
    void waitForStartingPlace();
    void startingPlaceRead();
    void setContentExtent(std::optional<double> top, std::optional<double> bottom);
    // `areaPoint`: where the scroll area was found under the anchor (accessibility space), a place
    // the area is known to cover.
    void install(std::optional<AXUIElement> element, std::optional<Rect> elementFrame,
        std::shared_ptr<StripProbe> stripProbe, const Rect& viewport, std::optional<Point> areaPoint);
    void tick();
    void handleSample(const StripProbe::Sample& sample);

    // State, for the owner's tests.
    const std::optional<AutoscrollCore>& core() const { return m_core; }
    bool isScrolling() const { return m_timer.isValid(); }
    bool isProbeRunning() const { return m_probeRunning; }
    bool hasProbe() const { return m_probe != nullptr; }
    bool isStopped() const { return m_stopped; }
    const std::optional<AXUIElement>& element() const { return m_element; }
    const std::optional<Stepping>& stepping() const { return m_stepping; }

    // The records whose effect time (t + 12 ms) lies after `from` and at or before `to`, summed.
    static WindowSums ticksInWindow(const std::deque<TickRecord>& ticks, double from, double to);

private:
    Engine(std::shared_ptr<SerialQueue> queue, Accessibility& accessibility, const Clock& clock,
        PointerReader pointer, WheelPoster postWheel, Log* log);
    // One debug line of the scroll's story, when a log was given.
    void trace(const QString& message) const;

    double speedNow() const;
    void cancelTimer();
    void startProbe();
    void scheduleProbeStop();
    bool waitingForProbe();
    bool waitingForStartingPlace();
    // One look at the pointer while nothing scrolls (startPollInterval).
    void pollPointer();
    std::optional<Rect> reacquireElement(const Rect& viewport);
    void postWheel(const AutoscrollCore& core, double step);
    void stepClick(double speed);
    // Posts the burst's clicks that the speed has paid for, while the burst may grow; ends the
    // burst (settling) once it may not.
    void clickOn(double speed);
    // Whether one more click keeps the burst within its reach and moves the content at all.
    bool burstMayGrow() const;
    void postClick();
    // What the last burst moved, as the strip or a read showed: whether it fell short.
    void noteBurstMoved(double moved);
    // The content was seen moving `moved` against the burst's way: the wheel turns round.
    void turnWheelRound(double moved);
    // Whether the content may stand at `offset`, by the ways it may have gone (Stepping).
    bool reachable(double offset) const;
    void registerStepReading(double shift, double believed, std::optional<SeenSpan> seen, bool measured);
    // The last click moved nothing: after `stillClicksAtEnd` of them in a row, no more go that way,
    // unless no click ever moved the content and they went elsewhere than the area's point: the
    // clicks go there from now on.
    void noteStillClick();
    // A click moved the content.
    void noteMovedClick();
    // Where a click goes: the pointer's place, or the area's point, kept inside the viewport.
    Point clickLocation(const Rect& viewport) const;
    // The last burst's movement between the strip sample before it and the latest one, taken at
    // rest after it; none without both or when the strip cannot tell.
    std::optional<double> measureClick(double now) const;
    // Whether the strip's search reaches as far as the last burst's clicks count.
    bool measurable() const;
    // How far the content stands from where scrolling began, as the tracked element's frame shows
    // now beside `startFrame`; none without both frames, or where the element changed height.
    std::optional<double> trackedOffset() const;
    // Whether the strip shows the content at rest after the burst under way: its samples have
    // stood still since after the last click, showing the content moved, for `restSpan` where the
    // burst moved it as far as its clicks count, or for `unmeasuredRestSpan` where the strip cannot
    // tell how far that is.
    bool restShown() const;
    // Whether two strip samples' rows show the same picture.
    static bool sameRows(const std::vector<float>& a, const std::vector<float>& b);
    void reportOffset();

    std::shared_ptr<SerialQueue> m_queue;
    Accessibility& m_accessibility;
    const Clock& m_clock;
    PointerReader m_pointer;
    WheelPoster m_postWheel;
    Log* m_log = nullptr;
    std::function<void(double)> m_report;
    std::function<void(Date)> m_clickReport;
    std::optional<AutoscrollCore> m_core;
    std::optional<AXUIElement> m_element;
    std::optional<Point> m_areaPoint;
    TaskHandle m_timer;
    TaskHandle m_startPoll;
    // A start came before the area was installed.
    bool m_startAsked = false;
    double m_reported = 0;
    bool m_stopped = false;
    // Since when the engine waits for the read of the place the region starts on; none when it
    // does not wait (any more).
    std::optional<double> m_startingPlaceAwaitedSince;
    std::optional<Extent> m_pendingExtent;
    std::shared_ptr<StripProbe> m_probe;
    bool m_probeRunning = false;
    TaskHandle m_probeStop;
    std::optional<StripProbe::Sample> m_previousSample;
    // The uptime of the first of the samples, up to the latest, that all show the same picture.
    std::optional<double> m_stillSince;
    double m_probeStartedAt = 0;
    std::deque<TickRecord> m_ticks;
    std::optional<Stepping> m_stepping;
};

} // namespace plim
