/*
 * Checks how PinProbe decides whether a target inside another application's element can be seen,
 * and why not. The verdict tests are pure: they pass element states, window lists and anchors by
 * hand and compare the result. The later tests load a small simulated desktop and read states,
 * windows and process ids from it, so they cover the values that a verdict is made from. An anchor
 * stores the target relative to its element, which lets one taken earlier be judged against a
 * newer frame.
 */
#include "capture/scrolling/PinProbe.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace plim {
namespace {

using Reason = PinHiddenReason;

constexpr ProcessId own = 10;
// This and the next id match the two applications in the desktop text below, so states read from
// there can be compared with these constants.
constexpr ProcessId app = 100;
constexpr ProcessId other = 200;

// Leaves the window fields unset and, by default, the visible part too. A missing visible part
// hides nothing, unlike a zero rectangle, which counts as clipped.
PinElementState shownState(Rect frame, std::optional<Rect> visible = std::nullopt)
{
    PinElementState state;
    state.pid = app;
    state.role = QStringLiteral("AXButton");
    state.frame = frame;
    state.visible = visible;
    return state;
}

// The target is the entire element: offset (0, 0) and the size of the frame.
PinAnchor whole(const Rect& frame)
{
    return PinProbe::anchor(frame, frame);
}

TEST(PinVerdictTest, DecidesFromTheElementAndTheWindowsOverThePoint)
{
    // The inset is 10 points from the target's corner, but no more than half its smaller side. For
    // a target 3 wide and 30 high at (110, 110) it is 1.5 on both axes, which gives (111.5,
    // 111.5).
    const Rect frame(100, 100, 100, 100); // the point lands at (110, 110)
    // Lies under the tested point on layer 0 and is fully opaque. Most cases with windows put it
    // last, because lists run front to back and the window before it then lies over it.
    const PinWindow appWindow { app, Rect(0, 0, 500, 500), 0, 1 };
    PinElementState minimized = shownState(frame);
    minimized.windowMinimized = true;
    struct Case {
        const char* name;
        std::optional<PinElementState> state;
        std::vector<PinWindow> windows;
        PinAnchor anchor;
        PinVerdict verdict;
    };
    // The rows pin down both sides of each limit: an alpha of 0.05 lets the target show and 0.06
    // covers it, layer 19 covers and layer 20 is ignored. In the target offset row the target
    // spans y 160 to 190 while the visible part ends at 150, so it is clipped although the element
    // still shows. A foreign window counts as covering only if the application has a window at the
    // point as well; without one the reason is otherSpace.
    const Case cases[] = {
        { "no state", std::nullopt, {}, whole(frame), PinVerdict::hidden(Reason::gone) },
        { "gone", PinElementState { app, {}, {}, {}, {}, false, true }, {}, whole(frame),
            PinVerdict::hidden(Reason::gone) },
        { "minimized", minimized, {}, whole(frame), PinVerdict::hidden(Reason::minimized) },
        { "frame under a point wide", shownState(Rect(0, 0, 0.5, 40)), {}, whole(Rect(0, 0, 0.5, 40)),
            PinVerdict::hidden(Reason::clipped) },
        { "scrolled out: visible part is the zero rectangle", shownState(frame, Rect(0, 0, 0, 0)), {},
            whole(frame), PinVerdict::hidden(Reason::clipped) },
        { "target offset outside the visible part", shownState(frame, Rect(100, 100, 100, 50)), {},
            PinAnchor { Size { 0, 60 }, Size { 50, 30 } }, PinVerdict::hidden(Reason::clipped) },
        { "empty window list: the element alone decides", shownState(frame), {}, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
        { "narrow target: inset is half its width", shownState(frame), {},
            PinAnchor { Size { 10, 10 }, Size { 3, 30 } },
            PinVerdict::visible({ 111.5, 111.5 }, Rect(110, 110, 3, 30)) },
        { "own window in front", shownState(frame), { appWindow }, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
        { "our own windows never cover", shownState(frame),
            { { own, Rect(0, 0, 500, 500), 25, 1 }, appWindow }, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
        { "translucent 0.05 window does not cover", shownState(frame),
            { { other, Rect(0, 0, 500, 500), 0, 0.05 }, appWindow }, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
        { "0.06 window covers", shownState(frame), { { other, Rect(0, 0, 500, 500), 0, 0.06 }, appWindow },
            whole(frame), PinVerdict::hidden(Reason::covered) },
        { "layer 20 of another app is ignored", shownState(frame),
            { { other, Rect(0, 0, 500, 500), 20, 1 }, appWindow }, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
        { "layer 19 covers", shownState(frame), { { other, Rect(0, 0, 500, 500), 19, 1 }, appWindow },
            whole(frame), PinVerdict::hidden(Reason::covered) },
        { "layer 19 without the app's window below", shownState(frame),
            { { other, Rect(0, 0, 500, 500), 19, 1 } }, whole(frame),
            PinVerdict::hidden(Reason::otherSpace) },
        { "no window at the point", shownState(frame), { { app, Rect(300, 300, 50, 50), 0, 1 } },
            whole(frame), PinVerdict::hidden(Reason::otherSpace) },
        { "window of another app elsewhere does not matter", shownState(frame),
            { { other, Rect(300, 300, 50, 50), 0, 1 }, appWindow }, whole(frame),
            PinVerdict::visible({ 110, 110 }, frame) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinProbe::verdict(c.state, c.windows, own, c.anchor), c.verdict) << c.name;
    }
}

TEST(PinVerdictTest, TheTargetMovesWithItsElement)
{
    const Rect frame(100, 100, 100, 100);
    // Taken once and kept while the element moves, as the verdict below needs only the offset and
    // size.
    const PinAnchor anchor = PinProbe::anchor(frame, frame);
    EXPECT_EQ(anchor, (PinAnchor { Size { 0, 0 }, Size { 100, 100 } }));
    const Rect moved = frame.offsetBy(5, 7);
    // The moved frame starts at (105, 107), and the inset of 10 gives (115, 117).
    EXPECT_EQ(
        PinProbe::verdict(shownState(moved), {}, own, anchor), PinVerdict::visible({ 115, 117 }, moved));

    // A target inside the element keeps its offset and its size as stored.
    EXPECT_EQ(
        PinProbe::anchor(Rect(130, 150, -20, 10), frame), (PinAnchor { Size { 10, 50 }, Size { -20, 10 } }));
}

// A precheck can only hide or leave the question open: nullopt means that the element itself has
// to be read.
TEST(PinVerdictTest, PrecheckHidesALivingAppWithoutWindows)
{
    const std::vector<PinWindow> elsewhere { { other, Rect(0, 0, 10, 10), 0, 1 } };
    const std::vector<PinWindow> withApp { { other, Rect(0, 0, 10, 10), 0, 1 },
        { app, Rect(0, 0, 10, 10), 0, 1 } };
    EXPECT_EQ(PinProbe::precheck(app, true, elsewhere), PinVerdict::hidden(Reason::otherSpace));
    EXPECT_EQ(PinProbe::precheck(app, true, withApp), std::nullopt);
    EXPECT_EQ(PinProbe::precheck(app, false, elsewhere), std::nullopt) << "a dead app is read and found gone";
    // An empty list tells nothing about where the application's windows are, so it must not be
    // taken for a missing window.
    EXPECT_EQ(PinProbe::precheck(app, true, {}), std::nullopt);
}

// Roles match after trimming, dropping the "AX" prefix and ignoring case. Labels match with runs
// of white space made one space and case ignored, and a blank label equals none.
TEST(PinProbeTest, RecognisesTheSameTarget)
{
    struct Case {
        QString role;
        std::optional<QString> label;
        QString otherRole;
        std::optional<QString> otherLabel;
        bool same;
    };
    const Case cases[] = {
        { "AXButton", "Save", "button", "Save", true },
        { " AXButton\t", "Save", "Button", "save", true },
        { "AXButton", "Save  the\n file", "AXButton", "save the file", true },
        { "AXButton", "   ", "AXButton", std::nullopt, true },
        { "AXButton", std::nullopt, "AXButton", std::nullopt, true },
        { "AXButton", "Save", "AXButton", std::nullopt, false },
        { "AXButton", "Save", "AXLink", "Save", false },
        { "axButton", "Save", "button", "Save", false }, // the prefix is case-sensitive
        { "AXButton", "Save", "AXButton", "Saved", false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinProbe::isSameTarget(c.role, c.label, c.otherRole, c.otherLabel), c.same)
            << c.role.toStdString() << " / " << c.otherRole.toStdString();
    }
}

TEST(PinProbeTest, IsAliveProbesOnlyRealProcessIds)
{
    // A child that has ended supplies an id that was real a moment ago, rather than a number that
    // might belong to some process.
    const pid_t child = fork();
    if (child == 0) {
        // Leaves without the exit handlers and buffered output that the child copied from the test
        // program, which would otherwise run or print twice.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    // The child must be reaped first: until then the ended process keeps its id and a probe by
    // signal would still find it.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);

    struct Case {
        const char* name;
        ProcessId pid;
        bool alive;
    };
    // Being refused permission to signal a process still proves that it exists, so init counts as
    // alive.
    const Case cases[] = {
        { "zero would probe our own process group", 0, false },
        { "negative ids name groups", -1, false },
        { "ourselves", ProcessId(getpid()), true },
        { "init, which we may not signal", 1, true },
        { "a process that has ended", ProcessId(child), false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinProbe::isAlive(c.pid), c.alive) << c.name;
    }
}

// The scroll area shows y 50 to 300. #inside (100 to 120) fits, #half (280 to 320) is cut at 300,
// and #above (20 to 40) lies outside, though all three are within the window. #orphan answers the
// question for its parent with an error, so a walk up from it cannot reach its window.
const QString desktop = QStringLiteral(R"(
app pid=100 name="Editor" #editor
  AXWindow title="Notes" frame=0,0,400,300 AXMinimized=false #notes
    AXScrollArea frame=0,50,400,250 #scroll
      AXGroup frame=0,0,400,1000 #content
        AXButton title="Top" frame=10,20,60,20 #above
        AXButton title="Half" frame=10,280,60,40 #half
        AXButton title="Inside" frame=10,100,60,20 #inside
  AXWindow title="Hidden" frame=500,0,300,300 AXMinimized=true #hiddenWindow
    AXButton title="Away" frame=510,10,60,20 #away
app pid=200 name="Viewer" #viewer
  AXWindow title="Viewer" frame=0,0,10,10 #viewerWindow
    AXGroup AXParent=err(-25200) #orphan
)");

// Each test gets a new fixture and so a freshly loaded desktop; a hung or quit application does
// not carry over.
class PinStateTest : public ::testing::Test {
protected:
    PinStateTest() { m_platform.accessibility().load(desktop); }

    // The answer about the process is passed in, since the simulated ids have nothing to do with
    // real processes on the machine running the test.
    std::optional<PinElementState> stateOf(const QString& name, bool alive = true)
    {
        return PinProbe::state(
            ax(), m_platform.accessibility().element(name), 0.15f, [alive](ProcessId) { return alive; });
    }
    Accessibility& ax() { return m_platform.accessibility(); }

    sim::SimPlatform m_platform;
};

TEST_F(PinStateTest, ReadsTheVisiblePartAndTheWindow)
{
    struct Case {
        const char* name;
        QString element;
        std::optional<Rect> visible;
        std::optional<Rect> windowFrame;
        bool minimized;
    };
    // For #half, 300 - 280 leaves 20 of its 40 points. #away keeps its full visible part in a
    // minimized window, so only the minimized flag tells that it cannot be seen. A window is its
    // own window.
    const Case cases[] = {
        { "inside the scroll area", "inside", Rect(10, 100, 60, 20), Rect(0, 0, 400, 300), false },
        { "cut by the scroll area", "half", Rect(10, 280, 60, 20), Rect(0, 0, 400, 300), false },
        { "scrolled out above", "above", Rect(0, 0, 0, 0), Rect(0, 0, 400, 300), false },
        { "in a minimized window", "away", Rect(510, 10, 60, 20), Rect(500, 0, 300, 300), true },
        { "the window itself", "notes", Rect(0, 0, 400, 300), Rect(0, 0, 400, 300), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<PinElementState> state = stateOf(c.element);
        ASSERT_TRUE(state.has_value());
        EXPECT_EQ(state->pid, app);
        EXPECT_FALSE(state->isGone);
        EXPECT_EQ(state->visible, c.visible);
        EXPECT_EQ(state->windowFrame, c.windowFrame);
        EXPECT_EQ(state->windowMinimized, c.minimized);
    }
    // Joins both halves: the zero rectangle read from the desktop is what the verdict takes for
    // clipped.
    EXPECT_EQ(PinProbe::verdict(stateOf("above"), {}, own, whole(Rect(10, 20, 60, 20))),
        PinVerdict::hidden(Reason::clipped));
    // The time-out stays on the element handle given.
    const AXUIElement inside = m_platform.accessibility().element("inside");
    // Called for its effect on the handle; the state it returns is not needed.
    PinProbe::state(ax(), inside, 0.15f);
    EXPECT_FLOAT_EQ(float(inside.messagingTimeout()), 0.15f);
}

// No state means that nothing is known for now, while a state marked gone is final. The two must
// stay apart, or a slow application would be taken for one that has ended.
TEST_F(PinStateTest, TellsGoneFromBusy)
{
    sim::SimAccessibility& sim = m_platform.accessibility();
    const AXUIElement inside = sim.element("inside");
    // The same failed read is judged twice below, and only the answer about the process differs:
    // alive gives no state, ended gives gone.
    sim.setHung(app, true);
    EXPECT_EQ(stateOf("inside", true), std::nullopt) << "a busy app gives no state";
    const std::optional<PinElementState> ended = stateOf("inside", false);
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(ended->isGone);
    // Cleared so that the next read fails because the application quit, not because it hangs.
    sim.setHung(app, false);

    // Here the process is said to be alive, yet the element is found gone: the handle taken before
    // the quit is enough to tell.
    sim.quitApplication(app);
    const std::optional<PinElementState> quit
        = PinProbe::state(ax(), inside, 0.15f, [](ProcessId) { return true; });
    ASSERT_TRUE(quit.has_value());
    // A gone state carries nothing else, not even the process id, which is 0.
    EXPECT_EQ(*quit, (PinElementState { 0, {}, {}, {}, {}, false, true }));
}

TEST_F(PinStateTest, FindsElementsAndTheirWindows)
{
    sim::SimAccessibility& sim = m_platform.accessibility();
    // The point lies within #inside, which spans x 10 to 70 and y 100 to 120, and also within its
    // containers; the deepest element is expected.
    const std::optional<AXUIElement> hit = PinProbe::elementAt(ax(), { 20, 110 }, 0.15f);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(sim.nameOf(*hit), QStringLiteral("inside"));
    EXPECT_EQ(PinProbe::windowOf(ax(), *hit), sim.element("notes"));
    EXPECT_EQ(PinProbe::windowOf(ax(), sim.element("notes")), sim.element("notes"));
    EXPECT_EQ(PinProbe::pid(ax(), *hit), app);

    // Without an "AXWindow" answer the walk up finds the window.
    sim.setAttribute(
        QStringLiteral("inside"), QStringLiteral("AXWindow"), AXValue::fromError(AXError::noValue));
    EXPECT_EQ(PinProbe::windowOf(ax(), sim.element("inside")), sim.element("notes"));
    // With its parent unreadable as well, no way to a window is left, and the result is empty
    // rather than a guess.
    sim.setAttribute(
        QStringLiteral("orphan"), QStringLiteral("AXWindow"), AXValue::fromError(AXError::noValue));
    EXPECT_EQ(PinProbe::windowOf(ax(), sim.element("orphan")), std::nullopt);
}

TEST_F(PinStateTest, WindowListComesFrontToBack)
{
    WindowInfo front;
    front.ownerPID = other;
    front.bounds = Rect(0, 0, 50, 50);
    front.layer = 3;
    front.alpha = 0.5;
    // Layer and alpha stay at their defaults, which the expected list shows as 0 and 1.
    WindowInfo back;
    back.ownerPID = app;
    back.bounds = Rect(0, 0, 400, 300);
    // Differs from the back window only in being off screen, so if it were let through, the result
    // would hold the same entry twice.
    WindowInfo minimizedWindow = back;
    minimizedWindow.isOnScreen = false;
    m_platform.screens().setWindows({ front, minimizedWindow, back });
    EXPECT_EQ(PinProbe::windows(m_platform.screens()),
        std::vector<PinWindow>(
            { { other, Rect(0, 0, 50, 50), 3, 0.5 }, { app, Rect(0, 0, 400, 300), 0, 1 } }));
}

} // namespace
} // namespace plim
