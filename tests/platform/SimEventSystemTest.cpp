/*
 * Feeds input into a simulated event system and checks which handlers run, in what order and with
 * which event. An injected event passes the taps first, which may change or swallow it, and then
 * the global monitors, or the local ones if it is addressed to this application. The inject call
 * returns what is left of the event, or nullopt once it was swallowed. Posted events are recorded
 * in a list that the tests read back. Pointer location and modifier flags are state kept between
 * calls, so the order of setting, injecting and posting matters.
 */
#include "platform/sim/SimEventSystem.h"
#include "platform/sim/SimClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim::sim {
namespace {

using Addressee = SimEventSystem::Addressee;

constexpr std::uint16_t keyV = 9;
constexpr std::uint16_t keyC = 8;

// One row of the key tap table. The tapKey and tapModifiers values register the tap, pressedKey
// and held describe the press, and seen says whether the handler should run for it.
struct KeyTapCase {
    const char* name;
    std::uint16_t tapKey;
    EventFlags tapModifiers;
    std::uint16_t pressedKey;
    EventFlags held;
    bool seen;
};

class SimEventSystemKeyTap : public testing::TestWithParam<KeyTapCase> { };

TEST_P(SimEventSystemKeyTap, SeesExactlyItsKeyWithItsModifiers)
{
    const KeyTapCase& c = GetParam();
    SimEventSystem events;
    std::vector<std::uint16_t> seen;
    // The handler stores every key code it gets, so the comparison at the end also catches a
    // second call. A tap that wrongly reacted to the release would leave 9, 9 where the first case
    // expects a single 9.
    ASSERT_TRUE(events.addKeyDownTap(c.tapKey, c.tapModifiers, [&](InputEvent& event) {
        seen.push_back(event.keyCode);
        return TapDisposition::pass;
    }));
    // The held modifiers must be set before the key is injected, because an injected key carries
    // the flags in force at that moment.
    events.setModifierFlags(c.held);
    events.injectKey(c.pressedKey);
    events.injectKey(c.pressedKey, KeyDirection::up);

    EXPECT_EQ(seen, c.seen ? std::vector<std::uint16_t> { c.pressedKey } : std::vector<std::uint16_t> {});
}

// Modifiers are compared for equality once caps lock and the left or right side bits are left out.
// Control with leftControl therefore still matches a control tap, while control with shift does
// not, although control is among the held keys.
INSTANTIATE_TEST_SUITE_P(Cases, SimEventSystemKeyTap,
    testing::Values(KeyTapCase { "commandV", keyV, EventFlag::control, keyV, EventFlag::control, true },
        KeyTapCase { "capsLockIgnored", keyV, EventFlag::control, keyV,
            EventFlag::control | EventFlag::capsLock, true },
        KeyTapCase { "sideBitsIgnored", keyV, EventFlag::control, keyV,
            EventFlag::control | EventFlag::leftControl, true },
        KeyTapCase { "extraShiftNotSeen", keyV, EventFlag::control, keyV,
            EventFlag::control | EventFlag::shift, false },
        KeyTapCase { "withoutModifierNotSeen", keyV, EventFlag::control, keyV, 0, false },
        KeyTapCase { "otherKeyNotSeen", keyV, EventFlag::control, keyC, EventFlag::control, false },
        KeyTapCase { "plainKeyTap", keyC, 0, keyC, 0, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimEventSystem, SwallowingTapKeepsTheEventFromMonitors)
{
    SimEventSystem events;
    int monitorCalls = 0;
    // The monitor is registered before the tap and still misses the swallowed key, so taps come
    // first whatever the order of registration.
    ASSERT_TRUE(events.addGlobalMonitor(
        inputEventMask(InputEventType::keyDown), [&](const InputEvent&) { ++monitorCalls; }));
    ASSERT_TRUE(
        events.addKeyDownTap(keyV, EventFlag::control, [](InputEvent&) { return TapDisposition::swallow; }));

    events.setModifierFlags(EventFlag::control);
    EXPECT_EQ(events.injectKey(keyV), std::nullopt);
    EXPECT_EQ(monitorCalls, 0);

    // With no modifier held the same key no longer matches the tap. It comes back from injectKey
    // and reaches the monitor, which shows that the zero count above came from the swallowing and
    // not from a monitor that does not work.
    events.setModifierFlags(0);
    EXPECT_TRUE(events.injectKey(keyV));
    EXPECT_EQ(monitorCalls, 1);
}

TEST(SimEventSystem, ScrollTapChangesWhatMonitorsAndTheApplicationSee)
{
    SimEventSystem events;
    std::vector<std::int64_t> monitored;
    ASSERT_TRUE(events.addGlobalMonitor(inputEventMask(InputEventType::scrollWheel),
        [&](const InputEvent& event) { monitored.push_back(event.scrollVertical.delta); }));
    ASSERT_TRUE(events.addScrollWheelTap([](InputEvent& event) {
        // The event is changed in place, and that changed event is what travels on. One wheel step
        // carries both a delta and a point delta, here 3 and 30, so both are negated to keep them
        // pointing the same way, giving -3 and -30.
        event.scrollVertical.delta = -event.scrollVertical.delta;
        event.scrollVertical.pointDelta = -event.scrollVertical.pointDelta;
        return TapDisposition::pass;
    }));

    const auto delivered = events.injectWheel(3);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->scrollVertical.delta, -3);
    EXPECT_EQ(delivered->scrollVertical.pointDelta, -30);
    EXPECT_EQ(monitored, std::vector<std::int64_t> { -3 });
}

TEST(SimEventSystem, EventsReachTheMonitorsOfTheirAddresseeAndMask)
{
    SimEventSystem events;
    std::vector<QString> calls;
    // An event has to match both the addressee and the mask. Of the five injected events two reach
    // no monitor: the key release is in neither mask, and the click for this application is
    // outside the local mask while the global monitor does not see events addressed to this
    // application.
    ASSERT_TRUE(
        events.addGlobalMonitor(inputEventMask(InputEventType::keyDown, InputEventType::leftMouseDown),
            [&](const InputEvent& event) { calls.push_back(QString("global %1").arg(int(event.type))); }));
    ASSERT_TRUE(events.addLocalMonitor(inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) {
        calls.push_back(QString("local %1").arg(int(event.type)));
        return std::optional(event);
    }));

    events.injectKey(keyC);
    events.injectKey(keyC, KeyDirection::up);
    events.injectMouse(InputEventType::leftMouseDown, Point { 5, 6 });
    events.injectMouse(InputEventType::leftMouseDown, Point { 5, 6 }, Addressee::thisApplication);
    events.injectKey(keyC, KeyDirection::down, false, Addressee::thisApplication);

    // The numbers are the integer values of the event types, 10 for keyDown and 1 for
    // leftMouseDown, listed in the order of injection.
    EXPECT_EQ(calls, (std::vector<QString> { "global 10", "global 1", "local 10" }));
}

TEST(SimEventSystem, LocalMonitorsSeeTheOriginalAndMaySwallow)
{
    SimEventSystem events;
    std::vector<std::uint16_t> secondSaw;
    // An empty optional swallows the event and keeps it from later monitors, so key 53 is missing
    // from secondSaw. A changed copy counts merely as a pass: for key 8 this monitor returns key
    // code 0, yet the second monitor and the caller still get 8.
    ASSERT_TRUE(events.addLocalMonitor(inputEventMask(InputEventType::keyDown), [](const InputEvent& event) {
        if (event.keyCode == 53) {
            return std::optional<InputEvent>();
        }
        InputEvent changed = event;
        changed.keyCode = 0;
        return std::optional(changed);
    }));
    ASSERT_TRUE(events.addLocalMonitor(inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) {
        secondSaw.push_back(event.keyCode);
        return std::optional(event);
    }));

    EXPECT_EQ(events.injectKey(53, KeyDirection::down, false, Addressee::thisApplication), std::nullopt);
    const auto passed = events.injectKey(keyC, KeyDirection::down, false, Addressee::thisApplication);
    ASSERT_TRUE(passed);
    EXPECT_EQ(passed->keyCode, keyC);
    EXPECT_EQ(secondSaw, std::vector<std::uint16_t> { keyC });
}

TEST(SimEventSystem, MonitorRemovedByAnEarlierHandlerIsNotCalled)
{
    SimEventSystem events;
    // Declared ahead of the first handler, which captures it by reference and dereferences it when
    // called. It must hold a token before the first key is injected, hence the assertion on both
    // tokens below.
    std::optional<EventToken> second;
    int secondCalls = 0;
    const auto first = events.addGlobalMonitor(
        inputEventMask(InputEventType::keyDown), [&](const InputEvent&) { events.removeMonitor(*second); });
    second = events.addGlobalMonitor(
        inputEventMask(InputEventType::keyDown), [&](const InputEvent&) { ++secondCalls; });
    ASSERT_TRUE(first && second);

    // Both monitors match this key, and the first removes the second while the event is being
    // delivered. The removal has to count at once, not just for the next event.
    events.injectKey(keyC);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(events.globalMonitorCount(), 1u);
}

TEST(SimEventSystem, DisabledTapSeesNothingUntilEnabledAgain)
{
    SimEventSystem events;
    int seen = 0;
    std::vector<TapDisabledReason> reasons;
    const auto tap = events.addScrollWheelTap(
        [&](InputEvent&) {
            ++seen;
            return TapDisposition::pass;
        },
        [&](TapDisabledReason reason) { reasons.push_back(reason); });
    ASSERT_TRUE(tap);

    // Disabling switches the tap off and hands the reason to the second callback, but the tap
    // stays registered. The same token can therefore enable it again later, whereas removeTap
    // takes it out of the count.
    events.injectTapDisabled(*tap, TapDisabledReason::timeout);
    events.injectWheel(1);
    EXPECT_EQ(seen, 0);
    EXPECT_FALSE(events.isTapEnabled(*tap));
    EXPECT_EQ(reasons, std::vector<TapDisabledReason> { TapDisabledReason::timeout });

    events.setTapEnabled(*tap, true);
    events.injectWheel(1);
    EXPECT_EQ(seen, 1);

    events.removeTap(*tap);
    events.injectWheel(1);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(events.tapCount(), 0u);
}

TEST(SimEventSystem, RefusalsAnswerNoToken)
{
    const auto passTap = [](InputEvent&) { return TapDisposition::pass; };
    const auto monitor = [](const InputEvent&) {};
    SimEventSystem events;

    // Withdrawing one capability refuses that kind of tap alone. The key tap below is still
    // accepted and accounts for the single tap counted at the end.
    events.setCapability(EventCapability::scrollWheelTap, false);
    EXPECT_FALSE(events.supports(EventCapability::scrollWheelTap));
    EXPECT_EQ(events.addScrollWheelTap(passTap), std::nullopt);
    EXPECT_TRUE(events.addKeyDownTap(keyV, EventFlag::control, passTap));

    // Refusing taps affects new registrations; the key tap added before stays, so the count
    // remains 1 and does not drop to 0.
    events.setRefusesTaps(true);
    EXPECT_EQ(events.addKeyDownTap(keyV, EventFlag::control, passTap), std::nullopt);

    events.setRefusesMonitors(true);
    // The mask has every bit set, so the refusal cannot be put down to a mask that matches
    // nothing.
    EXPECT_EQ(events.addGlobalMonitor(~InputEventMask { 0 }, monitor), std::nullopt);
    EXPECT_EQ(events.tapCount(), 1u);
    EXPECT_EQ(events.globalMonitorCount(), 0u);
}

TEST(SimEventSystem, PostsAreRecordedInOrderAndMoveThePointer)
{
    SimEventSystem events;
    events.setPointerLocation(Point { 10, 20 });

    EXPECT_TRUE(events.postKeyEvent(
        keyV, KeyDirection::down, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_TRUE(events.postKeyEvent(keyV, KeyDirection::up, EventFlag::control,
        EventSourceState::combinedSession, EventTapLocation::annotatedSession));
    EXPECT_TRUE(
        events.postMouseMoved(Point { 11, 21 }, EventSourceState::privateState, EventTapLocation::hid));
    // A scroll carries its own location without moving the pointer. The record shows 3, 4 while
    // the pointer stays at 11, 21, where the mouse move put it. With the pixel unit the amount
    // lands in pointDelta.
    EXPECT_TRUE(events.postScrollWheel(
        ScrollUnit::pixel, -7, 0, Point { 3, 4 }, 0, EventSourceState::privateState, EventTapLocation::hid));

    const auto& posted = events.postedEvents();
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[0].event.type, InputEventType::keyDown);
    EXPECT_EQ(posted[0].event.flags, EventFlag::control);
    EXPECT_EQ(posted[1].event.type, InputEventType::keyUp);
    EXPECT_EQ(posted[1].tap, EventTapLocation::annotatedSession);
    EXPECT_EQ(posted[1].source, EventSourceState::combinedSession);
    EXPECT_EQ(posted[2].event.location, (Point { 11, 21 }));
    EXPECT_EQ(posted[3].event.scrollVertical.pointDelta, -7);
    EXPECT_EQ(posted[3].event.location, (Point { 3, 4 }));
    EXPECT_EQ(events.pointerLocation(), (Point { 11, 21 }));
}

TEST(SimEventSystem, FailedPostsAnswerFalseAndLeaveNoTrace)
{
    SimEventSystem events;
    // A failing post reports false and must change neither the record nor the pointer, which stays
    // at its initial 0, 0 despite the requested move to 1, 1.
    events.setPostingFails(true);
    EXPECT_FALSE(events.postKeyEvent(
        keyC, KeyDirection::down, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_FALSE(
        events.postMouseMoved(Point { 1, 1 }, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_TRUE(events.postedEvents().empty());
    EXPECT_EQ(events.pointerLocation(), (Point { 0, 0 }));
}

TEST(SimEventSystem, InjectedEventsUpdatePointerAndFlags)
{
    SimEventSystem events;
    events.injectMouse(InputEventType::mouseMoved, Point { 40, 50 });
    // This replaces the modifier state as well as delivering an event. The key injected below
    // names neither flags nor location and picks up both from the stored state.
    events.injectFlagsChanged(EventFlag::alt | EventFlag::leftAlt, 58);

    EXPECT_EQ(events.pointerLocation(), (Point { 40, 50 }));
    EXPECT_EQ(events.modifierFlags(), EventFlag::alt | EventFlag::leftAlt);
    const auto key = events.injectKey(keyC);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->flags, EventFlag::alt | EventFlag::leftAlt);
    EXPECT_EQ(key->location, (Point { 40, 50 }));
}

TEST(SimEventSystem, SecondsSinceLastEventFollowTheVirtualClock)
{
    SimClock clock;
    SimEventSystem events(clock);
    // Before the first event of a type, the answer is the whole uptime of the clock.
    EXPECT_EQ(events.secondsSinceLastEvent(InputEventType::keyDown), SimClock::startUptime);

    events.injectKey(keyC);
    clock.advance(2.5);
    events.injectMouse(InputEventType::mouseMoved, Point { 1, 1 });
    clock.advance(1);
    // Times are kept per event type. The key came before both advances, 2.5 + 1 = 3.5 seconds ago,
    // and the mouse move in between does not reset it.
    EXPECT_EQ(events.secondsSinceLastEvent(InputEventType::keyDown), 3.5);
    EXPECT_EQ(events.secondsSinceLastEvent(InputEventType::mouseMoved), 1.0);

    // A posted event counts as input too, so the key's idle time falls back to zero.
    events.postKeyEvent(
        keyV, KeyDirection::down, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid);
    EXPECT_EQ(events.secondsSinceLastEvent(InputEventType::keyDown), 0.0);
}

TEST(SimEventSystem, IdleTimeUnsupportedWithoutAClock)
{
    SimEventSystem events;
    // Without a clock there is no time to measure, and the answer is nullopt rather than a zero
    // that would read as recent input.
    EXPECT_FALSE(events.supports(EventCapability::idleTime));
    EXPECT_EQ(events.secondsSinceLastEvent(InputEventType::keyDown), std::nullopt);
}

} // namespace
} // namespace plim::sim
