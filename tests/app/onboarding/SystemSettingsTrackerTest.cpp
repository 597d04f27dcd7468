/*
 * Checks how the tracker finds the frame of the desktop's settings window, when it reports it and
 * when it polls fast. The tests script the window list and the frontmost application of a
 * simulated desktop, then let the scheduler run and compare the snapshot or the collected reports.
 * Window bounds go in with a top-left origin and frames come out measured from the bottom of the
 * screen. Starting gives a first reading, activations and workspace switches cause further ones,
 * and stopping keeps the last snapshot.
 */
#include "app/onboarding/SystemSettingsTracker.h"

#include "platform/WindowLayer.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Snapshot = SystemSettingsTracker::Snapshot;

constexpr ProcessId settingsPid = 900;
constexpr ProcessId editorPid = 901;

// Builds a window entry with bounds measured from the top left. The tests list windows from front
// to back, and that order decides ties and which window counts as a dialog in front.
WindowInfo window(std::uint32_t number, ProcessId owner, Rect bounds, std::int32_t layer = WindowLayer::normal)
{
    WindowInfo info;
    info.windowNumber = number;
    info.ownerPID = owner;
    info.bounds = bounds;
    info.layer = layer;
    return info;
}

// The tracker over a scripted window list of the simulated desktop (a 1440 × 900 first screen),
// with GNOME Settings running beside an editor.
class SystemSettingsTrackerTest : public testing::Test {
protected:
    SystemSettingsTrackerTest()
    {
        m_sim.workspace().launch(RunningApplication { settingsPid, QStringLiteral("org.gnome.Settings"),
            QStringLiteral("Settings") });
        m_sim.workspace().launch(
            RunningApplication { editorPid, QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor") });
        m_sim.workspace().setFrontmost(editorPid);
        // Set before any test calls start, so the first report is recorded too.
        m_tracker.onChange = [this](const Snapshot& snapshot) { m_reports.push_back(snapshot); };
    }

    // Runs the work that is already due without moving the clock, so activations and workspace
    // switches are handled but no poll interval passes.
    void settle() { m_sim.scheduler().advance(0); }

    // Has to be declared before the tracker, which is built from its parts and is destroyed first.
    sim::SimPlatform m_sim;
    SystemSettingsTracker m_tracker { m_sim.workspace(), m_sim.screens(), m_sim.scheduler() };
    std::vector<Snapshot> m_reports;
};

TEST_F(SystemSettingsTrackerTest, ReadsTheMainWindowAndADialogInFrontOfIt)
{
    struct Case {
        const char* name;
        std::vector<WindowInfo> windows;
        Snapshot expected;
    };
    const Rect mainBounds(100, 50, 800, 600); // top-left origin: bottom edge at 650
    // On the 900 high screen the bottom edge at 650 leaves 900 - 650 = 250 below the window, which
    // becomes its y. In the same way a window at the top and 600 high gets y 300.
    const Rect mainFrame(100, 250, 800, 600); // the same in the screen space
    // The main window is the largest that qualifies: the dialog of 400 by 300 lies in front, but
    // the 800 by 600 window gives the frame and the dialog only its number. In the last case the
    // windows 200 wide or 200 high are passed over, as are the floating one and the editor's.
    const std::vector<Case> cases {
        { "not on screen", {}, Snapshot {} },
        { "main window only", { window(1, settingsPid, mainBounds) }, Snapshot { mainFrame, false, std::nullopt } },
        { "dialog in front", { window(2, settingsPid, Rect(300, 200, 400, 300)), window(1, settingsPid, mainBounds) },
            Snapshot { mainFrame, false, 2u } },
        { "equal areas: the front-most is the main one",
            { window(3, settingsPid, Rect(0, 0, 800, 600)), window(1, settingsPid, mainBounds) },
            Snapshot { Rect(0, 300, 800, 600), false, std::nullopt } },
        { "small, other layer and other owners do not count",
            { window(4, settingsPid, Rect(0, 0, 200, 900)), window(5, settingsPid, Rect(0, 0, 900, 200)),
                window(6, settingsPid, Rect(0, 0, 900, 900), WindowLayer::floating),
                window(7, editorPid, Rect(0, 0, 1000, 800)), window(1, settingsPid, mainBounds) },
            Snapshot { mainFrame, false, std::nullopt } },
    };
    m_tracker.start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim.screens().setWindows(c.windows);
        m_tracker.refresh(false);
        EXPECT_EQ(m_tracker.snapshot(), c.expected);
    }
}

TEST_F(SystemSettingsTrackerTest, WithoutASettingsProgramThereIsNoFrame)
{
    // The window stays in the list on purpose: without a running settings program its owner means
    // nothing to the tracker.
    m_sim.workspace().quit(settingsPid);
    m_sim.screens().setWindows({ window(1, settingsPid, Rect(100, 50, 800, 600)) });
    m_tracker.start();
    EXPECT_EQ(m_tracker.snapshot(), Snapshot {});
}

TEST_F(SystemSettingsTrackerTest, ReportsChangesOnlyExceptAtAWorkspaceSwitch)
{
    m_sim.screens().setWindows({ window(1, settingsPid, Rect(100, 50, 800, 600)) });
    m_tracker.start();
    ASSERT_EQ(m_reports.size(), 1u);
    // Another application comes to the front: nothing changed for the settings window.
    m_sim.workspace().setFrontmost(settingsPid);
    m_sim.workspace().setFrontmost(editorPid);
    settle();
    // One report came from start and one from each of the two activations, as each changes whether
    // the settings are in front.
    const std::size_t afterActivations = m_reports.size();
    EXPECT_EQ(afterActivations, 3u) << "front and back again are two changes";
    m_sim.workspace().switchSpace();
    settle();
    EXPECT_EQ(m_reports.size(), afterActivations + 1);
    // The report after a switch repeats the snapshot before it, so it was sent although nothing
    // had changed.
    EXPECT_EQ(m_reports.back(), m_reports[afterActivations - 1]);
}

TEST_F(SystemSettingsTrackerTest, FollowsAMovingWindowOnlyWhileTheSettingsAreInFront)
{
    m_sim.screens().setWindows({ window(1, settingsPid, Rect(100, 50, 800, 600)) });
    m_tracker.start();
    EXPECT_FALSE(m_tracker.isFastPolling());
    m_sim.workspace().setFrontmost(settingsPid);
    settle();
    ASSERT_TRUE(m_tracker.isFastPolling());
    EXPECT_TRUE(m_tracker.snapshot().isFrontmost);

    m_sim.screens().setWindows({ window(1, settingsPid, Rect(150, 50, 800, 600)) });
    // One fast poll is enough to pick up the move. Only x changes, from 100 to 150, while y stays
    // 250.
    m_sim.scheduler().advance(SystemSettingsTracker::fastPollInterval);
    EXPECT_EQ(m_tracker.snapshot().frame, Rect(150, 250, 800, 600));
    // A still window reports nothing however long it stands.
    const std::size_t reports = m_reports.size();
    // A second holds several polls, and each finds the same snapshot and stays silent.
    m_sim.scheduler().advance(1);
    EXPECT_EQ(m_reports.size(), reports);

    // The settings quit: the frame goes and so does the fast poll.
    m_sim.screens().setWindows({});
    m_sim.workspace().setFrontmost(editorPid);
    m_sim.workspace().quit(settingsPid);
    settle();
    EXPECT_EQ(m_tracker.snapshot(), Snapshot {});
    EXPECT_FALSE(m_tracker.isFastPolling());
}

TEST_F(SystemSettingsTrackerTest, StopEndsTheReadingsAndASecondStartObservesOnce)
{
    m_sim.screens().setWindows({ window(1, settingsPid, Rect(100, 50, 800, 600)) });
    m_tracker.start();
    // The second start neither reports again nor observes twice: the total below is one report
    // from starting and one from the switch.
    m_tracker.start();
    m_sim.workspace().switchSpace();
    settle();
    EXPECT_EQ(m_reports.size(), 2u) << "one forced report per switch, not one per start";

    m_sim.workspace().setFrontmost(settingsPid);
    settle();
    m_tracker.stop();
    EXPECT_FALSE(m_tracker.isFastPolling());
    // Stopping does not clear the snapshot. Neither the emptied window list nor the switch may
    // change it or add a report.
    const Snapshot kept = m_tracker.snapshot();
    const std::size_t reports = m_reports.size();
    m_sim.screens().setWindows({});
    m_sim.workspace().switchSpace();
    m_sim.scheduler().advance(1);
    EXPECT_EQ(m_reports.size(), reports);
    EXPECT_EQ(m_tracker.snapshot(), kept);
}

} // namespace
} // namespace plim
