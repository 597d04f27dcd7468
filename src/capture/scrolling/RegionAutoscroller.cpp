/*
 * Links an owner on the main thread to a scrolling engine on its own queue: calls go over as
 * posted closures, and offsets and clicks come back as posts to the main queue. The constructor
 * queues the report handlers before it launches the first background look, so they are set before
 * an area is installed. A look that finds an area posts its install, with a start if one was asked
 * for; one that finds nothing is repeated at intervals once the owner has called start. Looks
 * share ownership of what they use and can finish after the object is gone.
 */
#include "capture/scrolling/RegionAutoscroller.h"

#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/scrolling/RegionAutoscrollerEngine.h"
#include "capture/scrolling/ScrollAreaProbe.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"
#include "platform/ScreenCapture.h"
#include "platform/Screens.h"

#include <algorithm>
#include <atomic>

namespace plim {

// The object keeps the one lasting reference. A report locks it for the length of the callback, so
// the record stays valid even if the callback destroys the object.
struct RegionAutoscroller::Delivery {
    double offset = 0;
    std::function<void(double)> onOffset;
    std::function<void(Date)> onClick;
};

struct RegionAutoscroller::Probing {
    // The point, the screens and the access are filled in before the first look is posted and not
    // changed afterwards, so the background can read them without a lock.
    Point point;
    std::vector<ScrollAreaProbe::ScreenEntry> screens;
    StripProbe::Access access = StripProbe::Access::notGranted;
    // Written by the background look, read on the main thread.
    std::atomic<bool> looking = false;
    std::atomic<bool> found = false;
    // The owner has started the engine at least once (main thread), so a look that installs the
    // area starts it too: the pointer may already rest in an edge band and move no more.
    std::atomic<bool> startAsked = false;
    // Main thread only.
    double lastLook = 0;
    // One-way: nothing clears it, so a start after a stop does nothing.
    bool stopped = false;
    TaskHandle retry; // the next look after one that found nothing
};

RegionAutoscroller::RegionAutoscroller(Facilities facilities, PointerReader pointer, WheelPoster postWheel,
    std::function<void(double)> onOffset, Point anchor)
    : m_facilities(facilities)
    , m_delivery(std::make_shared<Delivery>())
    , m_engine(Engine::make(facilities.scheduler, facilities.accessibility, facilities.clock,
          std::move(pointer), std::move(postWheel), facilities.log))
{
    m_delivery->onOffset = std::move(onOffset);

    // Offsets travel from the engine's queue to the main thread; the weak hold drops those that
    // arrive after this object is gone.
    const std::weak_ptr<Delivery> delivery = m_delivery;
    SerialQueue& main = facilities.scheduler.main();
    const std::shared_ptr<Engine> engine = m_engine;
    m_engine->queue().post([engine, delivery, &main] {
        engine->setReport([delivery, &main](double offset) {
            main.post([delivery, offset] {
                if (const std::shared_ptr<Delivery> target = delivery.lock()) {
                    // Stored before the callback runs, so offset() called from inside it already
                    // gives the new value.
                    target->offset = offset;
                    if (target->onOffset) {
                        target->onOffset(offset);
                    }
                }
            });
        });
        // The desktop's wheel posts on the main queue too, so a click is reported there after it went.
        engine->setClickReport([delivery, &main](Date at) {
            main.post([delivery, at] {
                if (const std::shared_ptr<Delivery> target = delivery.lock(); target && target->onClick) {
                    target->onClick(at);
                }
            });
        });
    });

    m_probing = std::make_shared<Probing>();
    m_probing->point = AccessibilityTarget::axPoint(facilities.screens, anchor);
    const std::vector<Screen> displays = facilities.screens.screens();
    // Flips y-up frames to y-down ones measured from the first screen's top. With a first height
    // of 900, a display with maxY 1980 gets its top at 900 - 1980 = -1080, above the first screen.
    // Without displays the loop does not run and the 0 goes unused.
    const double firstHeight = displays.empty() ? 0 : displays.front().frame.height();
    for (const Screen& display : displays) {
        const Rect& frame = display.frame;
        m_probing->screens.push_back({ display.displayID,
            Rect(frame.minX(), firstHeight - frame.maxY(), frame.width(), frame.height()) });
    }
    m_probing->access = facilities.screenCapture.preflightAccess() ? StripProbe::Access::granted
                                                                   : StripProbe::Access::notGranted;
    // Must exist before the first look, which copies a weak hold on it.
    m_self = std::make_shared<RegionAutoscroller*>(this);
    probe(Then::wait);
}

void RegionAutoscroller::probe(Then then)
{
    // Set before the task is posted, so that a start arriving before the task runs does not launch
    // a second look.
    m_probing->looking = true;
    // The retry interval counts from the beginning of a look, so a look that took longer than the
    // interval may be followed by another at once.
    m_probing->lastLook = m_facilities.clock.uptime();
    const std::weak_ptr<Engine> weakEngine = m_engine;
    // The queue is held strongly and the engine weakly: a late sample can still be posted, but
    // does not keep the engine alive and is dropped once it is gone.
    const std::shared_ptr<SerialQueue> engineQueue = m_engine->sharedQueue();
    StripProbe::SampleHandler onSample = [weakEngine, engineQueue](StripProbe::Sample sample) {
        engineQueue->post([weakEngine, sample = std::move(sample)] {
            if (const std::shared_ptr<Engine> engine = weakEngine.lock()) {
                engine->handleSample(sample);
            }
        });
    };
    const std::weak_ptr<RegionAutoscroller*> self = m_self;
    m_facilities.scheduler.postBackground(
        [facilities = m_facilities, engine = m_engine, probing = m_probing, then, self,
            onSample = std::move(onSample)]() mutable {
            const ScrollAreaProbe probe(facilities.accessibility, facilities.workspace, facilities.screenCapture,
                facilities.scheduler, facilities.clock);
            std::optional<ScrollAreaProbe::Found> found
                = probe.probeScrollArea(probing->point, probing->screens, probing->access, std::move(onSample));
            probing->found = found.has_value();
            probing->looking = false;
            if (!found) {
                // While the owner wants scrolling, look again without waiting for a pointer move.
                if (probing->startAsked) {
                    facilities.scheduler.main().post([self] {
                        if (const std::shared_ptr<RegionAutoscroller*> owner = self.lock()) {
                            (*owner)->lookAgainLater();
                        }
                    });
                }
                return;
            }
            // Covers a start that came while this look ran: the first look is launched with
            // Then::wait, yet starts the engine if startAsked has been set since.
            const bool start = then == Then::start || probing->startAsked;
            // Install and start share one queued step, so no other call to the engine can come
            // between them.
            engine->queue().post([engine, start, point = probing->point, found = std::move(*found)] {
                engine->install(found.element, found.elementFrame, found.stripProbe, found.viewport, point);
                if (start) {
                    engine->start();
                }
            });
        });
}

RegionAutoscroller::WheelPoster RegionAutoscroller::desktopWheel(EventSystem& events, SerialQueue& main)
{
    WheelPost post = [&events, &main](Point location, std::int32_t amount) {
        main.post([&events, location, amount] {
            events.postScrollWheel(ScrollUnit::pixel, amount, 0, location, EventFlags { 0 },
                EventSourceState::privateState, EventTapLocation::hid);
        });
        return true;
    };
    std::optional<std::int32_t> click = events.scrollWheelClickPixels();
    // A click size of zero or less cannot measure movement, so it is dropped and the wheel counts
    // as smooth.
    if (click && *click <= 0) {
        click.reset();
    }
    return WheelPoster(std::move(post), click);
}

RegionAutoscroller::~RegionAutoscroller()
{
    // The posted stop holds the engine, which therefore lives until that step has run.
    stop();
}

void RegionAutoscroller::start()
{
    if (m_probing->stopped) {
        return;
    }
    m_probing->startAsked = true;
    if (!m_probing->found && !m_probing->looking) {
        // With a last look at 10.0, a start at 10.2 only arranges a retry 0.3 seconds later, while
        // one at 10.5 looks at once.
        if (m_facilities.clock.uptime() - m_probing->lastLook >= probeRetryInterval) {
            // The start below comes too early for the area this look finds; it starts once installed.
            probe(Then::start);
        } else {
            lookAgainLater();
        }
    }
    m_engine->queue().post([engine = m_engine] { engine->start(); });
}

void RegionAutoscroller::lookAgainLater()
{
    // A valid handle means a retry is already pending, so frequent pointer moves do not pile up
    // timers.
    if (m_probing->stopped || m_probing->found || m_probing->retry.isValid()) {
        return;
    }
    // The wait is clamped: with a last look at 10.0 and the time now 10.8, the difference of -0.3
    // becomes 0.
    const double wait
        = std::max(0.0, m_probing->lastLook + probeRetryInterval - m_facilities.clock.uptime());
    const std::weak_ptr<RegionAutoscroller*> self = m_self;
    m_probing->retry = m_facilities.scheduler.main().postAfter(wait, [self] {
        // The handle is cleared before start() because start() may come back to lookAgainLater,
        // which returns early while the handle is still valid.
        if (const std::shared_ptr<RegionAutoscroller*> owner = self.lock()) {
            (*owner)->m_probing->retry = TaskHandle();
            (*owner)->start();
        }
    });
}

void RegionAutoscroller::stop()
{
    // Set first, so a look that ends empty later finds it in lookAgainLater and arranges no
    // further retry.
    m_probing->stopped = true;
    m_probing->retry.cancel();
    m_probing->retry = TaskHandle();
    m_engine->queue().post([engine = m_engine] { engine->stop(); });
}

void RegionAutoscroller::registerReading(double shift, double believed, std::optional<SeenSpan> seen, bool measured)
{
    m_engine->queue().post([engine = m_engine, shift, believed, seen, measured] {
        engine->registerReading(shift, believed, seen, measured);
    });
}

void RegionAutoscroller::waitForStartingPlace()
{
    // The queue keeps the order of the calls, so a wait requested before a start also reaches the
    // engine before it.
    m_engine->queue().post([engine = m_engine] { engine->waitForStartingPlace(); });
}

void RegionAutoscroller::startingPlaceRead()
{
    m_engine->queue().post([engine = m_engine] { engine->startingPlaceRead(); });
}

void RegionAutoscroller::setContentExtent(std::optional<double> top, std::optional<double> bottom)
{
    m_engine->queue().post([engine = m_engine, top, bottom] { engine->setContentExtent(top, bottom); });
}

void RegionAutoscroller::setOnClick(std::function<void(Date)> onClick)
{
    // The handler is looked up when a click is delivered, so a replacement also receives clicks
    // already on their way, and an empty function silences them.
    m_delivery->onClick = std::move(onClick);
}

double RegionAutoscroller::offset() const
{
    // Reads the main thread's copy without asking the engine, so it lags behind by any offsets
    // still queued.
    return m_delivery->offset;
}

} // namespace plim
