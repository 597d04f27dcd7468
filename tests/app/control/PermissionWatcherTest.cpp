#include "app/support/StartupFixture.h"

#include "app/control/PermissionWatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace plim {
namespace {

using test::StartupFixture;

constexpr EventFlags leftOption = EventFlag::alt | EventFlag::leftAlt;
constexpr EventFlags rightOption = EventFlag::alt | EventFlag::rightAlt;

class PermissionWatcherTest : public testing::Test {
protected:
    PermissionWatcherTest()
    {
        m_fixture.sim->accessibility().load(QStringLiteral(R"(
app pid=700 name="Files" launched=1000 #files
app pid=701 name="Terminal" launched=1000 #terminal
)"));
        m_fixture.sim->workspace().setFrontmost(700);
        m_environment = m_fixture.makeEnvironment();
        m_environment->start();
        // The program has been running a while: the last key was typed long ago.
        m_fixture.advance(10);
    }

    ~PermissionWatcherTest() override
    {
        m_watcher.reset();
        m_environment.reset();
    }

    PermissionWatcher& watch()
    {
        PermissionWatcher::Targets targets;
        targets.startAim = [this] { m_aim.push_back("start"); };
        targets.stopAim = [this] { m_aim.push_back("stop"); };
        targets.isGuideOpen = [this] { return m_guideOpen; };
        targets.openGuide = [this](Permission permission) { m_guideOpenings.push_back(permission); };
        m_watcher = std::make_unique<PermissionWatcher>(m_fixture.sim->platform(),
            m_environment->permissions(), m_environment->settings(), *m_fixture.switches, std::move(targets));
        m_watcher->startObserving();
        return *m_watcher;
    }

    void withdrawAccessibility()
    {
        m_fixture.sim->permissions().setTrusted(false);
        m_fixture.sim->accessibility().setTrusted(false);
        m_environment->permissions().refresh();
    }

    void grantAccessibility()
    {
        m_fixture.sim->permissions().setTrusted(true);
        m_fixture.sim->accessibility().setTrusted(true);
    }

    // The times the keys were read while the aim key was held for `seconds`.
    int keyReadsHolding(double seconds)
    {
        m_fixture.sim->eventSystem().setModifierFlags(leftOption);
        const int before = m_fixture.sim->eventSystem().modifierFlagReads();
        m_fixture.advance(seconds);
        return m_fixture.sim->eventSystem().modifierFlagReads() - before;
    }

    bool switched(ProcessId pid) const
    {
        return m_fixture.switches->hasSwitched(pid, Date::fromMilliseconds(1'000'000));
    }

    StartupFixture m_fixture;
    std::unique_ptr<AppEnvironment> m_environment;
    std::unique_ptr<PermissionWatcher> m_watcher;
    std::vector<std::string> m_aim;
    bool m_guideOpen = false;
    std::vector<Permission> m_guideOpenings;
};

TEST_F(PermissionWatcherTest, WithThePermissionAimingRunsAndNothingPolls)
{
    PermissionWatcher& watcher = watch();
    // The current status arrives on a later turn.
    EXPECT_TRUE(m_aim.empty());
    m_fixture.advance(0);
    EXPECT_EQ(m_aim, std::vector<std::string> { "start" });
    EXPECT_FALSE(watcher.isPolling());
    EXPECT_FALSE(watcher.isProbing());
    // A refresh that finds nothing new delivers nothing.
    m_environment->permissions().refresh();
    m_fixture.advance(5);
    EXPECT_EQ(m_aim, std::vector<std::string> { "start" });
}

// A grant is looked for every 2 s where the desktop does not announce it; where it does (this
// desktop's accessibility switch) nothing looks, the announcement brings it at once, and with the
// guide open nothing of the watcher's waits to run at all.
TEST_F(PermissionWatcherTest, AGrantIsFoundByTheLookOrByTheAnnouncement)
{
    struct Case {
        const char* name;
        bool announces;
        bool guideOpen;
        bool polls;
        bool probes;
        double foundWithin;
    };
    const std::vector<Case> cases = {
        { "looked for", false, false, true, true, 2 },
        { "announced", true, false, false, true, 0 },
        { "announced, the guide open", true, true, false, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_aim.clear();
        m_fixture.sim->permissions().setAnnouncesAccessibilityChanges(c.announces);
        m_guideOpen = c.guideOpen;
        withdrawAccessibility();
        PermissionWatcher& watcher = watch();
        m_fixture.advance(0);
        EXPECT_EQ(m_aim, std::vector<std::string> { "stop" });
        EXPECT_EQ(watcher.isPolling(), c.polls);
        EXPECT_EQ(watcher.isProbing(), c.probes);

        m_fixture.advance(1);
        grantAccessibility();
        m_fixture.advance(c.foundWithin);
        EXPECT_EQ(m_aim, (std::vector<std::string> { "stop", "start" }));
        EXPECT_FALSE(watcher.isPolling());
        EXPECT_FALSE(watcher.isProbing());

        // Withdrawn again: aiming stops and the timers come back.
        withdrawAccessibility();
        m_fixture.advance(0);
        EXPECT_EQ(m_aim, (std::vector<std::string> { "stop", "start", "stop" }));
        EXPECT_EQ(watcher.isPolling(), c.polls);
        EXPECT_EQ(watcher.isProbing(), c.probes);
    }
}

// One step of the user's hands: the modifier flags held for a while, and whether a key is typed
// at the start of it.
struct Step {
    EventFlags flags;
    double seconds;
    bool types = false;
};

struct HoldCase {
    std::string name;
    AimModifier modifier;
    std::vector<Step> steps;
    int openings;
};

class PermissionWatcherHoldTest : public PermissionWatcherTest,
                                  public testing::WithParamInterface<HoldCase> { };

TEST_P(PermissionWatcherHoldTest, HoldingTheAimKeyWithoutThePermissionOpensTheGuide)
{
    m_environment->settings().setAimModifier(GetParam().modifier);
    withdrawAccessibility();
    watch();
    m_fixture.advance(0);
    for (const Step& step : GetParam().steps) {
        m_fixture.sim->eventSystem().setModifierFlags(step.flags);
        if (step.types) {
            m_fixture.sim->eventSystem().injectKey(0);
        }
        m_fixture.advance(step.seconds);
    }
    EXPECT_EQ(int(m_guideOpenings.size()), GetParam().openings);
    for (const Permission permission : m_guideOpenings) {
        EXPECT_EQ(permission, Permission::accessibility);
    }
}

INSTANTIATE_TEST_SUITE_P(Holds, PermissionWatcherHoldTest,
    testing::Values(HoldCase { "left_option_held", AimModifier::leftOption, { { leftOption, 0.5 } }, 1 },
        HoldCase { "held_long_opens_once", AimModifier::leftOption, { { leftOption, 60 } }, 1 },
        HoldCase { "too_short", AimModifier::leftOption, { { leftOption, 0.1 }, { 0, 1 } }, 0 },
        HoldCase { "right_option_for_left", AimModifier::leftOption, { { rightOption, 1 } }, 0 },
        HoldCase { "both_options_for_left", AimModifier::leftOption, { { leftOption | rightOption, 1 } }, 0 },
        HoldCase { "right_option", AimModifier::rightOption, { { rightOption, 1 } }, 1 },
        HoldCase { "again_within_cooldown", AimModifier::leftOption,
            { { leftOption, 0.5 }, { 0, 10 }, { leftOption, 0.5 }, { 0, 1 } }, 1 },
        HoldCase { "again_after_cooldown", AimModifier::leftOption,
            { { leftOption, 0.5 }, { 0, 30 }, { leftOption, 0.5 } }, 2 },
        HoldCase { "typing_while_held", AimModifier::leftOption,
            { { leftOption, 0.2 }, { leftOption, 1, true } }, 0 },
        HoldCase {
            "caps_lock_on", AimModifier::leftOption, { { leftOption | EventFlag::capsLock, 0.5 } }, 1 },
        HoldCase { "with_shift", AimModifier::leftOption, { { leftOption | EventFlag::shift, 1 } }, 0 },
        HoldCase { "option_command", AimModifier::optionCommand,
            { { EventFlag::alt | EventFlag::control | EventFlag::leftAlt | EventFlag::leftControl,
                0.3 } },
            1 },
        HoldCase { "option_command_shift", AimModifier::optionCommand,
            { { EventFlag::alt | EventFlag::control | EventFlag::shift, 1 } }, 0 },
        HoldCase {
            "control", AimModifier::control, { { EventFlag::super | EventFlag::leftSuper, 0.3 } }, 1 },
        HoldCase { "option_for_control", AimModifier::control, { { leftOption, 1 } }, 0 }),
    [](const testing::TestParamInfo<HoldCase>& info) { return info.param.name; });

// While the guide is open the hold has nothing to open: nothing wakes to read the keys (each read
// a round trip to the display) or to look whether the guide has closed; its closing is told, and
// from then a hold opens it again.
TEST_F(PermissionWatcherTest, NothingRunsWhileTheGuideIsOpenAndAHoldOpensItOnceItHasClosed)
{
    withdrawAccessibility();
    PermissionWatcher& watcher = watch();
    m_fixture.advance(0);
    ASSERT_TRUE(watcher.isProbing());

    m_guideOpen = true;
    watcher.guideOpenChanged(true);
    EXPECT_FALSE(watcher.isProbing());
    EXPECT_EQ(keyReadsHolding(60), 0);
    EXPECT_TRUE(m_guideOpenings.empty());

    m_guideOpen = false;
    watcher.guideOpenChanged(false);
    m_fixture.advance(0.5);
    EXPECT_EQ(m_guideOpenings, std::vector<Permission> { Permission::accessibility });

    // Closed again soon after the hold opened it: a hold within the cooldown opens nothing.
    m_fixture.sim->eventSystem().setModifierFlags(0);
    watcher.guideOpenChanged(true);
    m_fixture.advance(5);
    watcher.guideOpenChanged(false);
    m_fixture.sim->eventSystem().setModifierFlags(leftOption);
    m_fixture.advance(1);
    EXPECT_EQ(m_guideOpenings.size(), 1u);
}

// A guide already open when the status arrives (the first start opens it at once), or opened
// before the watcher was told: the keys are read at most once, and nothing is left running.
TEST_F(PermissionWatcherTest, AGuideOpenBeforeItWasToldStopsTheProbe)
{
    withdrawAccessibility();
    m_guideOpen = true;
    PermissionWatcher& watcher = watch();
    m_fixture.advance(0);
    EXPECT_FALSE(watcher.isProbing());

    m_guideOpen = false;
    watcher.guideOpenChanged(false);
    ASSERT_TRUE(watcher.isProbing());
    m_guideOpen = true;
    EXPECT_LE(keyReadsHolding(60), 1);
    EXPECT_FALSE(watcher.isProbing());
    EXPECT_TRUE(m_guideOpenings.empty());
}

TEST_F(PermissionWatcherTest, ApplicationsInFrontAreAskedToExposeTheirInterface)
{
    watch();
    EXPECT_TRUE(switched(700));
    EXPECT_FALSE(switched(701));
    m_fixture.sim->workspace().setFrontmost(701);
    m_fixture.advance(0);
    EXPECT_TRUE(switched(701));
}

TEST_F(PermissionWatcherTest, WithoutThePermissionNoApplicationIsAskedUntilItIsGranted)
{
    // The accessibility interface answers (as the bus does while disabled), but the permission,
    // the desktop's switch, is off: asking an application would turn it on behind the user's back.
    m_fixture.sim->permissions().setTrusted(false);
    m_environment->permissions().refresh();
    watch();
    m_fixture.advance(0);
    m_fixture.sim->workspace().setFrontmost(701);
    m_fixture.advance(0);
    EXPECT_FALSE(switched(700));
    EXPECT_FALSE(switched(701));

    m_fixture.sim->permissions().setTrusted(true);
    m_environment->permissions().refresh();
    m_fixture.advance(0);
    EXPECT_TRUE(switched(701)) << "the application in front is asked once the grant arrives";
    EXPECT_FALSE(switched(700));
}

} // namespace
} // namespace plim
