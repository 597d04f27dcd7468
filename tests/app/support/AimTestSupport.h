/*
 * Provides fakes and a test bed for playing a user against a PointerAimController. The fake
 * targeting answers reads from a list of rectangles and hands the controller fake region readings
 * and scrollings. Those write each call into a shared log that outlives them and keeps the
 * handlers the controller installed, so a test can both inspect the controller and call back into
 * it. AimTestBed joins the controller to the simulated desktop, feeds it pointer and key events,
 * and collects its callbacks in vectors; time is moved with advance().
 */
#pragma once

#include "StartupFixture.h"

#include "app/control/AimTargeting.h"
#include "app/control/PointerAimController.h"
#include "model/CoordinateSpace.h"

#include <memory>
#include <utility>
#include <vector>

namespace plim::test {

// What the controller did with one live region reading, kept after the reading is dropped.
struct RegionReadingLog {
    // Turns false in the fake's destructor, which is how a test sees that the controller has
    // dropped the reading.
    bool alive = true;
    Point anchor;
    std::vector<Rect> updates;
    std::vector<double> offsets;
    std::vector<Date> clicks;
    // The handlers from here on play the reader's answers when a test calls them. The first three
    // are empty until the controller sets them, and calling an empty std::function throws;
    // onBlocks is there from creation.
    AimRegionReading::ExtentHandler extent;
    AimRegionReading::RegistrationHandler registration;
    std::function<void()> startingPlaceRead;
    std::function<void(const std::vector<Rect>&)> onBlocks;
};

struct RegionScrollingLog {
    bool alive = true;
    // Shows the state after the last call, while the two counters also reveal a repeated start or
    // stop.
    bool running = false;
    int starts = 0;
    int stops = 0;
    // Holds shift and believed offset; the entry at the same index in seenSpans belongs to the
    // same call.
    std::vector<std::pair<double, double>> registrations;
    std::vector<std::optional<SeenSpan>> seenSpans;
    std::vector<std::pair<std::optional<double>, std::optional<double>>> extents;
    bool waitsForStartingPlace = false;
    std::function<void(double)> onOffset;
    std::function<void(Date)> onClick;
};

// The controller owns this object, while the log is shared with the targeting fake and stays
// readable after the controller lets go.
class FakeRegionReading final : public AimRegionReading {
public:
    explicit FakeRegionReading(std::shared_ptr<RegionReadingLog> log)
        : m_log(std::move(log))
    {
    }
    ~FakeRegionReading() override { m_log->alive = false; }
    void update(const Rect& region) override { m_log->updates.push_back(region); }
    void setOffset(double offset) override { m_log->offsets.push_back(offset); }
    void noteClick(Date at) override { m_log->clicks.push_back(at); }
    void setOnContentExtent(ExtentHandler handler) override { m_log->extent = std::move(handler); }
    void setOnRegistration(RegistrationHandler handler) override { m_log->registration = std::move(handler); }
    void setOnStartingPlaceRead(std::function<void()> handler) override
    {
        m_log->startingPlaceRead = std::move(handler);
    }

private:
    std::shared_ptr<RegionReadingLog> m_log;
};

class FakeRegionScrolling final : public AimRegionScrolling {
public:
    explicit FakeRegionScrolling(std::shared_ptr<RegionScrollingLog> log)
        : m_log(std::move(log))
    {
    }
    ~FakeRegionScrolling() override { m_log->alive = false; }
    void start() override
    {
        ++m_log->starts;
        m_log->running = true;
    }
    void stop() override
    {
        ++m_log->stops;
        m_log->running = false;
    }
    // The last argument is not logged, so tests cannot check it through this fake.
    void registerReading(double shift, double believed, std::optional<SeenSpan> seen, bool) override
    {
        m_log->registrations.emplace_back(shift, believed);
        m_log->seenSpans.push_back(seen);
    }
    void setContentExtent(std::optional<double> top, std::optional<double> bottom) override
    {
        m_log->extents.emplace_back(top, bottom);
    }
    // These two calls set and clear one flag, so the log shows whether the scrolling is waiting
    // now, not how often it was asked to.
    void waitForStartingPlace() override { m_log->waitsForStartingPlace = true; }
    void startingPlaceRead() override { m_log->waitsForStartingPlace = false; }
    void setOnClick(std::function<void(Date)> handler) override { m_log->onClick = std::move(handler); }

private:
    std::shared_ptr<RegionScrollingLog> m_log;
};

// A desktop of rectangles: the read at a point is that of the first area containing it, else
// `outside`. Counts the reads and keeps the refresh callbacks and the region logs.
class FakeAimTargeting final : public AimTargeting {
public:
    // Order decides where areas overlap, because the first match wins: a button lying on a window
    // must be added before the window.
    std::vector<std::pair<Rect, AccessibilityTarget::AimRead>> areas;
    AccessibilityTarget::AimRead outside;
    int reads = 0;
    std::vector<std::function<void()>> refreshes;
    // One log for each object made, oldest first, so back() belongs to the latest one.
    std::vector<std::shared_ptr<RegionReadingLog>> readings;
    std::vector<std::shared_ptr<RegionScrollingLog>> scrollings;

    // The frame serves both as the area that is hit and as the frame reported in the read. The
    // second part of the read stays empty; a test that needs it adds to areas directly.
    void addElement(
        const Rect& frame, QString role, std::optional<QString> label = std::nullopt, bool picture = false)
    {
        areas.emplace_back(frame,
            AccessibilityTarget::AimRead {
                AccessibilityTarget::Peek { frame, std::move(role), std::move(label), picture },
                std::nullopt });
    }

    AccessibilityTarget::AimRead aimRead(Point point, std::function<void()> refresh) override
    {
        ++reads;
        // The callback is kept but not called here; a test runs it to play a later refresh. The
        // read is counted with or without one.
        if (refresh) {
            refreshes.push_back(std::move(refresh));
        }
        for (const auto& [frame, read] : areas) {
            if (frame.contains(point)) {
                return read;
            }
        }
        return outside;
    }

    std::unique_ptr<AimRegionReading> makeRegionReading(
        Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks) override
    {
        auto log = std::make_shared<RegionReadingLog>();
        log->anchor = anchor;
        log->onBlocks = std::move(onBlocks);
        // The log is kept here as well as in the fake, so it survives the reading's destruction.
        readings.push_back(log);
        return std::make_unique<FakeRegionReading>(log);
    }

    std::unique_ptr<AimRegionScrolling> makeRegionScrolling(
        Point, std::function<void(double)> onOffset) override
    {
        auto log = std::make_shared<RegionScrollingLog>();
        log->onOffset = std::move(onOffset);
        scrollings.push_back(log);
        return std::make_unique<FakeRegionScrolling>(log);
    }
};

// The program's container on the simulated desktop with an aim controller over a fake desktop of
// rectangles; the user is played through the event system. Points are in the screen space of
// the standard 1440 × 900 screen.
class AimTestBed {
public:
    // Joins the general Option flag with the one for its side, so that the left and the right key
    // can be told apart.
    static constexpr EventFlags leftOption = EventFlag::alt | EventFlag::leftAlt;
    static constexpr EventFlags rightOption = EventFlag::alt | EventFlag::rightAlt;

    explicit AimTestBed(std::map<QString, DefaultsValue> defaults = {})
        : fixture(std::move(defaults))
    {
        // The environment comes first because the controller is built from its settings, platform
        // and effects. The callbacks are set before start() so that no change reported from then
        // on is missed.
        environment = fixture.makeEnvironment();
        aim = std::make_unique<PointerAimController>(
            environment->settings(), environment->platform(), environment->effects(), targeting);
        aim->onAimingChanged = [this](bool on) { aimingChanges.push_back(on); };
        aim->onSelectionHeldChanged = [this](bool on) { heldChanges.push_back(on); };
        aim->onCommentPickingChanged = [this](bool on) { pickingChanges.push_back(on); };
        aim->onCommentPicked = [this](Point point, Rect frame) { picks.emplace_back(point, frame); };
        aim->start();
    }

    ~AimTestBed()
    {
        // Effects still fading hold overlay panels: let them finish while the desktop exists.
        fixture.advance(10);
        // The controller goes before the environment it was built on. Resetting it here also keeps
        // the vectors below alive for a callback it might still make, since as later members they
        // would otherwise be destroyed first.
        aim.reset();
        environment.reset();
    }

    sim::SimEventSystem& events() { return fixture.sim->eventSystem(); }
    void advance(double seconds) { fixture.advance(seconds); }

    void flags(EventFlags held) { events().injectFlagsChanged(held); }
    void key(std::uint16_t code)
    {
        events().injectKey(code, KeyDirection::down);
        events().injectKey(code, KeyDirection::up);
    }
    void click()
    {
        // Sends the press without a release. The location comes from the event system itself and
        // so is passed on unconverted, unlike the point in moveTo; without a known pointer a
        // default Point is used.
        events().injectMouse(InputEventType::leftMouseDown, events().pointerLocation().value_or(Point {}));
    }
    // Moves the pointer to `point` (screen space) with a mouse-moved event.
    void moveTo(Point point)
    {
        // The 900 is the height of the standard screen and has to match it for the point to land
        // where the test means.
        events().injectMouse(InputEventType::mouseMoved, toAccessibilitySpace(point, 900));
    }
    // Holds the left Option key long enough to arm.
    void armAt(Point point)
    {
        // The pointer moves first, so it already stands at the point when the key goes down. The
        // key is not released here; the caller does that with flags().
        moveTo(point);
        flags(leftOption);
        advance(0.15);
    }

    // The fixture is declared first because the environment is made from it, and targeting stands
    // before aim, which is given a reference to it.
    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    FakeAimTargeting targeting;
    std::unique_ptr<PointerAimController> aim;
    std::vector<bool> aimingChanges;
    std::vector<bool> heldChanges;
    std::vector<bool> pickingChanges;
    std::vector<std::pair<Point, Rect>> picks;
};

} // namespace plim::test
