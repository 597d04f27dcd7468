#include "capture/scrolling/RegionAutoscrollerEngine.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/scrolling/Autoscroll.h"
#include "capture/scrolling/StripScroll.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

std::shared_ptr<RegionAutoscroller::Engine> RegionAutoscroller::Engine::make(Scheduler& scheduler,
    Accessibility& accessibility, const Clock& clock, PointerReader pointer, WheelPoster postWheel, Log* log)
{
    return std::shared_ptr<Engine>(
        new Engine(scheduler.makeSerialQueue(QStringLiteral("app.plim.Plim.autoscroll")), accessibility, clock,
            std::move(pointer), std::move(postWheel), log));
}

RegionAutoscroller::Engine::Engine(std::shared_ptr<SerialQueue> queue, Accessibility& accessibility,
    const Clock& clock, PointerReader pointer, WheelPoster postWheel, Log* log)
    : m_queue(std::move(queue))
    , m_accessibility(accessibility)
    , m_clock(clock)
    , m_pointer(std::move(pointer))
    , m_postWheel(std::move(postWheel))
    , m_log(log)
{
    if (m_postWheel.clickPixels) {
        Stepping stepping;
        stepping.clickPixels = *m_postWheel.clickPixels;
        stepping.perClick = stepping.clickPixels;
        m_stepping = stepping;
    }
}

RegionAutoscroller::Engine::~Engine()
{
    m_timer.cancel();
    m_startPoll.cancel();
    m_probeStop.cancel();
    if (m_probe) {
        m_probe->stop();
    }
}

void RegionAutoscroller::Engine::trace(const QString& message) const
{
    if (m_log) {
        m_log->write(LogLevel::debug, QStringLiteral("autoscroll"), message);
    }
}

void RegionAutoscroller::Engine::setReport(std::function<void(double)> report)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_report = std::move(report);
}

void RegionAutoscroller::Engine::setClickReport(std::function<void(Date)> report)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_clickReport = std::move(report);
}

double RegionAutoscroller::Engine::speedNow() const
{
    const Point pointer = m_pointer();
    return Autoscroll::edgeSpeed(
        pointer.y, m_core->viewport.minY(), m_core->viewport.maxY(), Autoscroll::band);
}

void RegionAutoscroller::Engine::start()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_stopped) {
        return;
    }
    if (!m_core) {
        m_startAsked = true;
        return;
    }
    if (speedNow() != 0) {
        if (m_timer.isValid()) {
            return;
        }
        const std::weak_ptr<Engine> weak = weak_from_this();
        m_timer = m_queue->repeat(tickInterval, tickLeeway, [weak] {
            if (const std::shared_ptr<Engine> engine = weak.lock()) {
                engine->tick();
            }
        });
        // The timer's first deadline is now.
        const TaskHandle timer = m_timer;
        m_queue->post([weak, timer] {
            const std::shared_ptr<Engine> engine = weak.lock();
            if (engine && !timer.isCancelled()) {
                engine->tick();
            }
        });
        startProbe();
    } else if (m_timer.isValid() && !(m_stepping && m_stepping->phase != Stepping::Phase::ready)) {
        // A click under way keeps the ticks until its movement is believed and read; the tick
        // that finds the pointer out of the bands then stops them.
        scheduleProbeStop();
        cancelTimer();
    }
}

void RegionAutoscroller::Engine::cancelTimer()
{
    m_timer.cancel();
    m_timer = TaskHandle();
}

void RegionAutoscroller::Engine::tick()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_stopped || !m_core) {
        if (m_timer.isValid()) {
            scheduleProbeStop();
            cancelTimer();
        }
        return;
    }
    if (waitingForProbe() || waitingForStartingPlace()) {
        return;
    }
    const double speed = speedNow();
    if (m_stepping) {
        stepClick(speed);
        reportOffset();
        return;
    }
    AutoscrollCore core = *m_core;
    const double postedBefore = core.postedSum;
    const AutoscrollCore::Action action = core.scaledStep(speed, m_accessibility, m_element);
    if (action.kind == AutoscrollCore::Action::Kind::stop) {
        if (m_timer.isValid()) {
            scheduleProbeStop();
            cancelTimer();
        }
    } else {
        const double now = m_clock.uptime();
        while (!m_ticks.empty() && m_ticks.front().t < now - tickHistory) {
            m_ticks.pop_front();
        }
        m_ticks.push_back(TickRecord { now, action.step, core.postedSum - postedBefore });
        postWheel(core, action.step);
    }
    if (core.needsFrameRefresh()) {
        if (const std::optional<Rect> frame = reacquireElement(core.viewport)) {
            core.rebase(frame);
        }
    }
    m_core = core;
    reportOffset();
}

void RegionAutoscroller::Engine::postWheel(const AutoscrollCore& core, double step)
{
    const Point pointer = m_pointer();
    const Rect& viewport = core.viewport;
    const Point location { std::min(viewport.maxX() - locationInset,
                               std::max(viewport.minX() + locationInset, pointer.x)),
        std::min(viewport.maxY() - locationInset, std::max(viewport.minY() + locationInset, pointer.y)) };
    const double amount = Autoscroll::rounded(-step * core.direction);
    // Only whole wheel amounts that a 32-bit event can carry; a step is at most 48 points.
    if (amount == 0 || !(std::abs(amount) <= std::numeric_limits<std::int32_t>::max())) {
        return;
    }
    if (m_postWheel) {
        m_postWheel(location, static_cast<std::int32_t>(amount));
    }
}

void RegionAutoscroller::Engine::stepClick(double speed)
{
    Stepping& stepping = *m_stepping;
    AutoscrollCore& core = *m_core;
    const double now = m_clock.uptime();
    if (stepping.phase == Stepping::Phase::settling) {
        if (!stepping.restSeenAt && restShown()) {
            stepping.restSeenAt = m_previousSample->at;
        }
        if (!stepping.restSeenAt && now - stepping.clickedAt < clickSettle) {
            return;
        }
        const std::optional<double> measured = measureClick(now);
        if (!measured && m_probeRunning && m_stepping->beforeSample && measurable()
            && now - stepping.clickedAt < clickSettle + clickSampleWait) {
            return; // a sample of the content at rest is still to come
        }
        if (measured && std::abs(*measured) < 0.5) {
            // Nothing moved, nothing to read: the content may be at its end that way, or the
            // application let this burst go by.
            noteStillClick();
            stepping.phase = Stepping::Phase::ready;
            return;
        }
        double moved = stepping.sign * stepping.perClick * stepping.clicks;
        // Until a read has told what a click moves, a tracked element that moved tells how far the
        // content went. It is read from where the reads come from, so a read placed at this belief
        // lands where its text really is, also when no earlier read is there to register it
        // against (the place the region started on was never read whole): the strip can take rows
        // that repeat down the content for a shorter shift than the real one, and the count is
        // only the wheel's. An element that went against the clicks moved for another reason
        // (laid out anew, or its frame misread on a busy desktop): it tells nothing of the content.
        const std::optional<double> tracked = stepping.perClickRead ? std::nullopt : trackedOffset();
        const bool trackedMoved = tracked && (*tracked - stepping.before) * stepping.sign >= 0.5;
        if (trackedMoved || measured) {
            // The strip can take text that repeats down the content for a shorter shift than the
            // real one; once a read has told what a click moves, that is believed instead.
            if (!stepping.perClickRead) {
                moved = trackedMoved ? *tracked - stepping.before : *measured;
                noteBurstMoved(moved);
                // Only a lone click tells what one click moves: a burst may have met the content's end.
                if (stepping.clicks == 1) {
                    stepping.perClick = std::abs(moved);
                    stepping.perClickKnown = true;
                }
            }
            noteMovedClick();
            if (moved * stepping.sign < 0) {
                turnWheelRound(moved);
            }
        }
        // Believed only now, so that a read taken at this belief shows where the burst left the
        // content, not the content on its way there.
        core.tracker.reset(core.withinContent(stepping.before + moved));
        stepping.measured = measured.has_value() || trackedMoved;
        trace(QStringLiteral("%1 click(s) from %2 moved %3 (%4), believed at %5")
                  .arg(stepping.clicks).arg(stepping.before).arg(moved)
                  .arg(trackedMoved ? QStringLiteral("tracked element")
                                    : (measured ? QStringLiteral("strip") : QStringLiteral("counted")))
                  .arg(core.offset()));
        stepping.phase = Stepping::Phase::reading;
        return;
    }
    if (stepping.phase == Stepping::Phase::reading) {
        if (now - stepping.clickedAt < clickSettle + clickReadWait) {
            return;
        }
        // No read came (nothing readable, or a stalled application): scroll on from the belief.
        stepping.phase = Stepping::Phase::ready;
        stepping.beforeRead = false;
    }
    clickOn(speed);
}

void RegionAutoscroller::Engine::clickOn(double speed)
{
    Stepping& stepping = *m_stepping;
    AutoscrollCore& core = *m_core;
    const double d = Autoscroll::rounded(speed);
    const bool still = d == 0 || !std::isfinite(d);
    const double sign = still ? 0 : (d > 0 ? 1 : -1);
    if (stepping.phase == Stepping::Phase::clicking) {
        if (still || sign != stepping.sign) {
            // The pointer left the band, or turned: the burst ends with the clicks it has.
            stepping.phase = Stepping::Phase::settling;
            return;
        }
        stepping.credit += std::abs(d);
    } else {
        if (still) {
            if (m_timer.isValid()) {
                scheduleProbeStop();
                cancelTimer();
            }
            return;
        }
        if (stepping.stuck == sign) {
            return;
        }
        const double offset = core.offset();
        // A click toward an edge the content already shows would move nothing.
        if (std::abs(core.withinContent(offset + sign * stepping.perClick) - offset) < 0.5) {
            return;
        }
        if (sign != stepping.sign) {
            stepping.stillClicks = 0;
        }
        // Only a sample of the content at rest after the last burst shows where this one starts.
        const bool restSample = m_probeRunning && m_previousSample
            && (!stepping.clicked || m_previousSample->at >= stepping.clickedAt + clickSettle
                || (stepping.restSeenAt && m_previousSample->at >= *stepping.restSeenAt));
        stepping.beforeSample = restSample ? m_previousSample : std::nullopt;
        stepping.phase = Stepping::Phase::clicking;
        stepping.sign = sign;
        stepping.before = offset;
        stepping.clicks = 0;
        // The burst's first click goes at once.
        stepping.credit = stepping.perClick;
    }
    while (stepping.credit >= stepping.perClick) {
        if (stepping.clicks > 0 && !burstMayGrow()) {
            stepping.phase = Stepping::Phase::settling;
            return;
        }
        postClick();
        stepping.credit -= stepping.perClick;
    }
    // A burst that may not grow ends at once, not a tick later.
    if (!burstMayGrow()) {
        stepping.phase = Stepping::Phase::settling;
    }
}

bool RegionAutoscroller::Engine::burstMayGrow() const
{
    const Stepping& stepping = *m_stepping;
    const AutoscrollCore& core = *m_core;
    // The first click of all is measured alone, and a burst begun where no read has seen the
    // content goes no further than one click.
    if (!stepping.perClickKnown || !stepping.beforeRead || stepping.fellShort) {
        return false;
    }
    const double height = core.viewport.height();
    double reach = burstShare * height;
    if (stepping.seen && stepping.perClickSure) {
        // What leaves the area's edge on the way was read already, and the read at rest after the
        // burst still shares the usual rest of the area with the text read.
        const double held = stepping.sign > 0
            ? stepping.seen->bottom - (core.viewport.minY() + stepping.before)
            : (core.viewport.maxY() + stepping.before) - stepping.seen->top;
        reach = std::max(reach, held - (1 - burstShare) * height);
    }
    if (stepping.beforeSample && !stepping.perClickRead) {
        // Measured on the strip, a burst goes no further than the strip's search can follow;
        // once a read has told what a click moves, the strip only tells whether it moved at all.
        reach = std::min(reach,
            double(std::min(static_cast<int>(stepping.beforeSample->rows.size() / 2), maximumSearchRows)));
    }
    if (double(stepping.clicks + 1) * stepping.perClick > reach) {
        return false;
    }
    const double from = stepping.before + stepping.sign * stepping.perClick * stepping.clicks;
    return std::abs(core.withinContent(from + stepping.sign * stepping.perClick) - core.withinContent(from)) >= 0.5;
}

void RegionAutoscroller::Engine::noteBurstMoved(double moved)
{
    Stepping& stepping = *m_stepping;
    stepping.fellShort = std::abs(moved) < (double(stepping.clicks) - 0.5) * stepping.perClick;
}

void RegionAutoscroller::Engine::turnWheelRound(double moved)
{
    Stepping& stepping = *m_stepping;
    m_core->direction = -m_core->direction;
    (moved > 0 ? stepping.wentForward : stepping.wentBackward) = true;
}

bool RegionAutoscroller::Engine::reachable(double offset) const
{
    const Stepping& stepping = *m_stepping;
    return (offset >= -0.5 || stepping.wentBackward) && (offset <= 0.5 || stepping.wentForward);
}

void RegionAutoscroller::Engine::postClick()
{
    Stepping& stepping = *m_stepping;
    const AutoscrollCore& core = *m_core;
    const Point location = clickLocation(core.viewport);
    const double amount = -stepping.sign * core.direction * stepping.clickPixels;
    if (m_postWheel) {
        m_postWheel(location, static_cast<std::int32_t>(amount));
    }
    // The content jumps from now on, though its movement is believed only once it has come to
    // rest: a read under way meanwhile must know.
    if (m_clickReport) {
        m_clickReport(m_clock.now());
    }
    (stepping.sign > 0 ? stepping.wentForward : stepping.wentBackward) = true;
    stepping.clicked = true;
    stepping.clickedAt = m_clock.uptime();
    stepping.restSeenAt.reset();
    ++stepping.clicks;
}

bool RegionAutoscroller::Engine::sameRows(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t row = 0; row < a.size(); ++row) {
        if (!(std::abs(a[row] - b[row]) <= stillRowDifference)) {
            return false;
        }
    }
    return true;
}

bool RegionAutoscroller::Engine::restShown() const
{
    const Stepping& stepping = *m_stepping;
    if (!stepping.clicked || !stepping.beforeSample || !m_previousSample || !m_stillSince
        || !(*m_stillSince > stepping.clickedAt) || m_previousSample->at - *m_stillSince < restSpan) {
        return false;
    }
    const std::vector<float>& before = stepping.beforeSample->rows;
    // Still where it stood before the burst: nothing moved yet, or nothing will; the settle time
    // tells which.
    if (sameRows(before, m_previousSample->rows)) {
        return false;
    }
    const double still = m_previousSample->at - *m_stillSince;
    const int searchRows = std::min(static_cast<int>(before.size() / 2), maximumSearchRows);
    const double counted = stepping.sign * stepping.perClick * stepping.clicks;
    const int expected = static_cast<int>(Autoscroll::rounded(counted));
    if (!stepping.perClickKnown || std::abs(expected) > searchRows) {
        return still >= unmeasuredRestSpan;
    }
    const std::optional<int> shift
        = StripScroll::estimateShift(before, m_previousSample->rows, searchRows, expected, false);
    // Short of the count, the content met its end or the application has clicks still to take:
    // only the settle time tells its rest then.
    return shift && std::abs(*shift - counted) <= restTolerance;
}

bool RegionAutoscroller::Engine::measurable() const
{
    const Stepping& stepping = *m_stepping;
    if (!stepping.beforeSample) {
        return false;
    }
    const int searchRows = std::min(static_cast<int>(stepping.beforeSample->rows.size() / 2), maximumSearchRows);
    return std::abs(Autoscroll::rounded(stepping.sign * stepping.perClick * stepping.clicks)) <= searchRows;
}

std::optional<double> RegionAutoscroller::Engine::trackedOffset() const
{
    const std::optional<Rect>& start = m_stepping->startFrame;
    if (!m_element || !start) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = AccessibilityTarget::elementFrame(m_accessibility, *m_element);
    if (!frame || !(std::abs(frame->height() - start->height()) <= trackedHeightTolerance)) {
        return std::nullopt;
    }
    return start->minY() - frame->minY();
}

std::optional<double> RegionAutoscroller::Engine::measureClick(double now) const
{
    const Stepping& stepping = *m_stepping;
    const bool atRest = m_previousSample
        && (m_previousSample->at >= stepping.clickedAt + clickSettle
            || (stepping.restSeenAt && m_previousSample->at >= *stepping.restSeenAt));
    if (!stepping.beforeSample || !atRest || m_previousSample->at > now) {
        return std::nullopt;
    }
    const std::vector<float>& before = stepping.beforeSample->rows;
    const int searchRows = std::min(static_cast<int>(before.size() / 2), maximumSearchRows);
    const int expected
        = static_cast<int>(Autoscroll::rounded(stepping.sign * stepping.perClick * stepping.clicks));
    if (std::abs(expected) > searchRows) {
        // Further than the strip's search reaches: it could only find a wrong shift, or none.
        return std::nullopt;
    }
    const std::optional<int> shift
        = StripScroll::estimateShift(before, m_previousSample->rows, searchRows, expected, false);
    if (!shift) {
        return std::nullopt;
    }
    return static_cast<double>(*shift);
}

void RegionAutoscroller::Engine::registerStepReading(
    double shift, double believed, std::optional<SeenSpan> seen, bool measured)
{
    Stepping& stepping = *m_stepping;
    AutoscrollCore& core = *m_core;
    // A read taken at another belief, or while a burst may still be moving the content, may show
    // the content anywhere on its way.
    if (believed != core.offset() || stepping.phase == Stepping::Phase::settling
        || stepping.phase == Stepping::Phase::clicking) {
        trace(QStringLiteral("read at %1 registered %2: not believed, taken at another belief or while clicking")
                  .arg(believed).arg(shift));
        return;
    }
    if (!measured && stepping.measured) {
        // Every piece of the read stood where the read before had it, so it only carries that
        // read's shift over: a text view given whole as one piece stays put however far its lines
        // go. What the screen showed the burst move stands; believed, the read would take the
        // region's anchor back to where the burst began, after every burst.
        trace(QStringLiteral("read at %1 registered %2: tells no shift, the burst's measurement stands")
                  .arg(believed).arg(shift));
        if (stepping.phase == Stepping::Phase::reading) {
            stepping.phase = Stepping::Phase::ready;
        }
        return;
    }
    if (stepping.phase == Stepping::Phase::reading) {
        if (stepping.beforeRead) {
            const double moved = shift - stepping.before;
            noteBurstMoved(moved);
            // A read at rest tells what the burst's clicks moved, better than the strip can.
            if (moved * stepping.sign >= 0.5 && stepping.clicks > 0 && !stepping.fellShort) {
                stepping.perClick = std::abs(moved) / stepping.clicks;
                stepping.perClickKnown = true;
                stepping.perClickRead = true;
                stepping.perClickSure = seen.has_value();
            }
        }
        if (stepping.beforeRead && !stepping.measured) {
            const double moved = shift - stepping.before;
            if (std::abs(moved) < 0.5) {
                noteStillClick();
            } else {
                noteMovedClick();
                // The application scrolls the other way round.
                if (moved * stepping.sign < 0) {
                    turnWheelRound(moved);
                }
            }
        }
        stepping.phase = Stepping::Phase::ready;
    }
    if (!reachable(shift)) {
        trace(QStringLiteral("read at %1 registered %2: unreachable, not believed").arg(believed).arg(shift));
        // A read placed the content where no click could have carried it (behind where scrolling
        // began while every click went forward, say): a misread, which would carry the region's
        // anchor onto the pointer and leave the user's region empty. The belief stands.
        return;
    }
    // A read at rest that registers the content past an end believed known shows that end was
    // wrong (what a read of something else in the window gave, say): believed, it would hold every
    // later burst to one click.
    if (core.contentBottom && shift > *core.contentBottom - core.viewport.maxY() + 0.5) {
        core.contentBottom.reset();
    }
    if (core.contentTop && shift < *core.contentTop - core.viewport.minY() - 0.5) {
        core.contentTop.reset();
    }
    stepping.beforeRead = true;
    stepping.seen = seen;
    core.tracker.reset(shift);
    trace(QStringLiteral("read at %1 registered %2: believed, a click moves %3").arg(believed).arg(shift).arg(stepping.perClick));
    reportOffset();
}

void RegionAutoscroller::Engine::noteStillClick()
{
    Stepping& stepping = *m_stepping;
    if (++stepping.stillClicks < stillClicksAtEnd) {
        return;
    }
    if (!stepping.everMoved && !stepping.atAreaPoint && m_areaPoint) {
        // Not one click has moved the content yet: what lies at the viewport's edge may not be
        // the area at all. Where the area was found, a click reaches it.
        stepping.atAreaPoint = true;
        stepping.stillClicks = 0;
        return;
    }
    stepping.stuck = stepping.sign;
}

void RegionAutoscroller::Engine::noteMovedClick()
{
    Stepping& stepping = *m_stepping;
    stepping.stuck = 0;
    stepping.stillClicks = 0;
    stepping.everMoved = true;
}

Point RegionAutoscroller::Engine::clickLocation(const Rect& viewport) const
{
    const Point at = m_stepping->atAreaPoint && m_areaPoint ? *m_areaPoint : m_pointer();
    return Point { std::min(viewport.maxX() - locationInset, std::max(viewport.minX() + locationInset, at.x)),
        std::min(viewport.maxY() - locationInset, std::max(viewport.minY() + locationInset, at.y)) };
}

void RegionAutoscroller::Engine::reportOffset()
{
    const double offset = m_core->offset();
    if (offset != m_reported || std::isnan(offset) || std::isnan(m_reported)) {
        m_reported = offset;
        if (m_report) {
            m_report(offset);
        }
    }
}

bool RegionAutoscroller::Engine::waitingForProbe()
{
    if (!m_probe || !m_probeRunning || m_previousSample) {
        return false;
    }
    if (m_clock.uptime() - m_probeStartedAt < probeWait) {
        return true;
    }
    // No first sample in time: scroll on without strip measurements for good.
    m_probe->stop();
    m_probe.reset();
    m_probeRunning = false;
    return false;
}

void RegionAutoscroller::Engine::startProbe()
{
    m_probeStop.cancel();
    m_probeStop = TaskHandle();
    if (!m_probe || m_probeRunning) {
        return;
    }
    m_probeRunning = true;
    m_previousSample.reset();
    m_stillSince.reset();
    m_probeStartedAt = m_clock.uptime();
    m_probe->start();
}

void RegionAutoscroller::Engine::scheduleProbeStop()
{
    if (!m_probeRunning || m_probeStop.isValid()) {
        return;
    }
    const std::weak_ptr<Engine> weak = weak_from_this();
    m_probeStop = m_queue->postAfter(probeStopDelay, [weak] {
        const std::shared_ptr<Engine> engine = weak.lock();
        if (!engine) {
            return;
        }
        if (engine->m_probe) {
            engine->m_probe->stop();
        }
        engine->m_probeRunning = false;
        engine->m_probeStop = TaskHandle();
        engine->m_previousSample.reset();
        engine->m_stillSince.reset();
    });
}

std::optional<Rect> RegionAutoscroller::Engine::reacquireElement(const Rect& viewport)
{
    AXUIElement systemWide = m_accessibility.createSystemWide();
    systemWide.setMessagingTimeout(reacquireTimeout);
    const AXResult<AXUIElement> hit = m_accessibility.copyElementAtPosition(
        systemWide, static_cast<float>(viewport.midX()), static_cast<float>(viewport.midY()));
    if (!hit.ok() || hit.value().isNull()) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = AccessibilityTarget::elementFrame(m_accessibility, hit.value());
    if (!frame || !(frame->height() >= 1)) {
        return std::nullopt;
    }
    if (frame->height() < 0.5 * viewport.height()) {
        m_element = hit.value();
        return frame;
    }
    return std::nullopt;
}

RegionAutoscroller::Engine::WindowSums RegionAutoscroller::Engine::ticksInWindow(
    const std::deque<TickRecord>& ticks, double from, double to)
{
    WindowSums sums;
    for (const TickRecord& record : ticks) {
        const double effect = record.t + stepLatency;
        if (effect > from && effect <= to) {
            sums.steps += record.step;
            sums.counted += record.counted;
        }
    }
    return sums;
}

void RegionAutoscroller::Engine::handleSample(const StripProbe::Sample& sample)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_stopped || !m_core) {
        return;
    }
    const std::optional<StripProbe::Sample> previous = m_previousSample;
    m_previousSample = sample;
    if (previous && sameRows(previous->rows, sample.rows)) {
        m_stillSince = m_stillSince.value_or(previous->at);
    } else {
        m_stillSince = sample.at;
    }
    if (m_stepping) {
        // Clicks are measured one by one, from the sample before each to one after it settled.
        return;
    }
    if (!previous || !(sample.at > previous->at)) {
        return;
    }
    const WindowSums sums = ticksInWindow(m_ticks, previous->at, sample.at);
    const int expected = static_cast<int>(Autoscroll::rounded(sums.steps * m_core->gain));
    const int searchRows = std::min(static_cast<int>(previous->rows.size() / 2), maximumSearchRows);
    const std::optional<int> measured
        = StripScroll::estimateShift(previous->rows, sample.rows, searchRows, expected, false);
    if (!measured) {
        return;
    }
    AutoscrollCore core = *m_core;
    core.noteMeasured(*measured, sums.steps, sums.counted);
    m_core = core;
    reportOffset();
}

void RegionAutoscroller::Engine::registerReading(
    double shift, double believed, std::optional<SeenSpan> seen, bool measured)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_core && m_stepping) {
        registerStepReading(shift, believed, seen, measured);
    } else if (m_core) {
        m_core->noteReading(shift, believed);
    }
}

void RegionAutoscroller::Engine::waitForStartingPlace()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_startingPlaceAwaitedSince = m_clock.uptime();
}

void RegionAutoscroller::Engine::startingPlaceRead()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_startingPlaceAwaitedSince.reset();
}

bool RegionAutoscroller::Engine::waitingForStartingPlace()
{
    if (!m_startingPlaceAwaitedSince) {
        return false;
    }
    if (m_clock.uptime() - *m_startingPlaceAwaitedSince < startingPlaceWait) {
        return true;
    }
    // No whole read of it in time (a window too big or too slow to read): scroll on.
    trace(QStringLiteral("no read of the starting place in time"));
    m_startingPlaceAwaitedSince.reset();
    return false;
}

void RegionAutoscroller::Engine::setContentExtent(std::optional<double> top, std::optional<double> bottom)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_pendingExtent = Extent { top, bottom };
    if (m_core) {
        m_core->contentTop = top;
        m_core->contentBottom = bottom;
    }
}

void RegionAutoscroller::Engine::install(std::optional<AXUIElement> element, std::optional<Rect> elementFrame,
    std::shared_ptr<StripProbe> stripProbe, const Rect& viewport, std::optional<Point> areaPoint)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_stopped) {
        if (stripProbe) {
            stripProbe->stop();
        }
        return;
    }
    AutoscrollCore core = AutoscrollCore::init(viewport, elementFrame);
    if (m_pendingExtent) {
        core.contentTop = m_pendingExtent->top;
        core.contentBottom = m_pendingExtent->bottom;
    }
    m_core = core;
    if (m_stepping) {
        m_stepping->startFrame = elementFrame;
    }
    m_element = std::move(element);
    m_probe = std::move(stripProbe);
    m_areaPoint = areaPoint;
    if (m_startAsked) {
        start();
    }
    if (!m_startPoll.isValid()) {
        const std::weak_ptr<Engine> weak = weak_from_this();
        m_startPoll = m_queue->repeat(startPollInterval, startPollInterval / 4, [weak] {
            if (const std::shared_ptr<Engine> engine = weak.lock()) {
                engine->pollPointer();
            }
        });
    }
}

void RegionAutoscroller::Engine::pollPointer()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    if (m_stopped || !m_core || m_timer.isValid() || !m_areaPoint) {
        return;
    }
    const Point pointer = m_pointer();
    if (std::hypot(pointer.x - m_areaPoint->x, pointer.y - m_areaPoint->y) >= startPollMove) {
        start();
    }
}

void RegionAutoscroller::Engine::stop()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_stopped = true;
    cancelTimer();
    m_startPoll.cancel();
    m_startPoll = TaskHandle();
    m_probeStop.cancel();
    m_probeStop = TaskHandle();
    if (m_probe) {
        m_probe->stop();
    }
    m_probeRunning = false;
}

} // namespace plim
