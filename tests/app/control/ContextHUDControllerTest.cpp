/*
 * Checks the panel that presents a plim: where it is placed, when it appears and goes, what its
 * format buttons write, and how it moves into place. Placement is tested through a static function
 * with made-up screens. The other tests drive a controller on the simulated platform. A call of
 * show sets up the model, the click monitor and the dismissal at once, but the window waits for
 * the next turn of the main loop, so a test advances the clock by 0 before it looks at the window.
 * The controller keeps one window and reuses it for later plims.
 */
#include "app/support/PlimSamples.h"
#include "app/support/StartupFixture.h"

#include "app/control/ContextHUDController.h"
#include "app/control/ContextHUDModel.h"
#include "app/control/ContextHUDView.h"
#include "app/control/HUDPanel.h"
#include "app/kit/TagSwing.h"
#include "effects/HangingString.h"
#include "model/CoordinateSpace.h"

#include <QAbstractButton>
#include <QGraphicsEffect>

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::pngBytes;
using test::StartupFixture;
using test::textPlim;

// Points are in screen space, with y growing upwards, and `origin` is the lower left corner of the
// panel. Without a `frame` the pointer alone decides the place.
struct PlacementCase {
    std::string name;
    Point pointer;
    std::optional<Rect> frame;
    Point origin;
};

class ContextHUDPlacementTest : public testing::TestWithParam<PlacementCase> { };

TEST_P(ContextHUDPlacementTest, Origin)
{
    // The second rectangle leaves out the top 25 points of the screen.
    const std::vector<Screen> screens { Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 } };
    const PlacementCase& c = GetParam();
    EXPECT_EQ(ContextHUDController::panelOrigin(Size { 396, 200 }, c.pointer, c.frame, screens), c.origin);
}

// In the first row x is 550 - 60 = 490, and y is the element's lower edge less a gap of 10 and the
// height: 500 - 10 - 200 = 290. In the second the pointer is right of the frame, so its right edge
// counts: 200 - 60 = 140. In the third y would be 100 - 10 - 200 = -110, below the screen, so the
// panel goes above. At the right edge x is held at 1440 - 396 = 1044. A pointer outside the
// screens gets no clamp: 2000 - 60 = 1940.
INSTANTIATE_TEST_SUITE_P(Table, ContextHUDPlacementTest,
    testing::Values(
        PlacementCase { "BelowTheElement", Point { 550, 520 }, Rect(500, 500, 200, 50), Point { 490, 290 } },
        PlacementCase {
            "AnchorAtTheFrameRightEdge", Point { 300, 520 }, Rect(100, 500, 100, 50), Point { 140, 290 } },
        PlacementCase {
            "AboveAnElementNearTheBottom", Point { 550, 120 }, Rect(500, 100, 200, 50), Point { 490, 144 } },
        PlacementCase { "WithoutFrameOnlyClamped", Point { 550, 50 }, std::nullopt, Point { 490, 0 } },
        PlacementCase { "ClampedAtTheRightEdge", Point { 1400, 500 }, std::nullopt, Point { 1044, 290 } },
        PlacementCase { "NoScreenNoClamp", Point { 2000, 500 }, std::nullopt, Point { 1940, 290 } }),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// A panel that cannot fit has to overhang somewhere. Its right edge stays at 300, giving 300 - 396
// = -96, and its top at the usable height of 180, giving 180 - 250 = -70, so the overhang is at
// the left and the bottom.
TEST(ContextHUDPlacementTest, LargerThanTheScreenKeepsTheTopRightEdges)
{
    const std::vector<Screen> screens { Screen { Rect(0, 0, 300, 200), Rect(0, 0, 300, 180), 1, 1 } };
    EXPECT_EQ(ContextHUDController::panelOrigin(Size { 396, 250 }, Point { 100, 100 }, std::nullopt, screens),
        (Point { -96, -70 }));
}

class ContextHUDControllerTest : public testing::Test {
protected:
    ContextHUDControllerTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        hud = std::make_unique<ContextHUDController>(*environment);
        // Counts the calls, so a test can tell one opening from two.
        hud->onOpenTray = [this] { ++trayOpenings; };
    }
    ~ContextHUDControllerTest() override
    {
        // Timers and animations still running come to their end while the controller exists. It
        // was built on the environment and is released before it.
        fixture.advance(10);
        hud.reset();
        environment.reset();
    }

    // Takes a screen point, while the event system wants accessibility space: (550, 520) is passed
    // on as (550, 380).
    void pointerAt(Point screen)
    {
        fixture.sim->eventSystem().setPointerLocation(toAccessibilitySpace(screen, 900));
    }
    // A text plim's panel, up: it comes on the turn of the main loop after the plim.
    void showText()
    {
        hud->show(textPlim(QStringLiteral("hello")), std::nullopt, false, Rect(500, 500, 200, 50),
            Point { 550, 520 });
        fixture.advance(0);
    }
    QList<sim::SimPasteboard::Item> board() const { return fixture.sim->pasteboard().contents(); }

    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<ContextHUDController> hud;
    int trayOpenings = 0;
};

TEST_F(ContextHUDControllerTest, ShowsThePanelOnAStringAndDismissesAfterSixSeconds)
{
    // Just above the panel, whose top edge is at 490. A pointer resting on the panel would put off
    // the dismissal that this test waits for.
    pointerAt(Point { 550, 520 });
    showText();
    ASSERT_TRUE(hud->isShown());
    EXPECT_TRUE(hud->panel()->isVisible());
    EXPECT_NE(hud->string().panel(), nullptr);
    EXPECT_TRUE(hud->hasOutsideClickMonitor());
    const Rect frame = *hud->panelFrame();
    EXPECT_EQ(frame.minX(), 490);
    // The element's lower edge at 500 less the gap of 10.
    EXPECT_EQ(frame.maxY(), 490);
    // The eyelet lies 32.5 points in from the left and from the top: 490 + 32.5 and 490 - 32.5.
    EXPECT_EQ(ContextHUDController::eyeletPoint(frame), (Point { 522.5, 457.5 }));
    fixture.advance(5.9);
    EXPECT_TRUE(hud->isShown());
    fixture.advance(0.2);
    EXPECT_FALSE(hud->isShown());
    EXPECT_EQ(hud->string().panel(), nullptr);
    EXPECT_FALSE(hud->hasOutsideClickMonitor());
}

TEST_F(ContextHUDControllerTest, StaysWhileThePointerRestsOnItAndClosesAtTheNextTestOutside)
{
    showText();
    const Rect frame = *hud->panelFrame();
    pointerAt(Point { frame.midX(), frame.midY() });
    // Past the six seconds. The panel stays because the pointer is on it, and the test is then
    // repeated every two seconds, at 8 and at 10.
    fixture.advance(6.1);
    EXPECT_TRUE(hud->isShown());
    fixture.advance(2.0);
    EXPECT_TRUE(hud->isShown());
    // Leaves at 8.1 s, just after a test. The panel is therefore still up at 9.1 s and closes with
    // the test at 10 s, before the check at 10.2 s.
    pointerAt(Point { 10, 10 });
    fixture.advance(1.0);
    EXPECT_TRUE(hud->isShown());
    fixture.advance(1.1);
    EXPECT_FALSE(hud->isShown());
}

TEST_F(ContextHUDControllerTest, ClickInAnotherApplicationClosesAtOnce)
{
    showText();
    // No time is advanced after the click, so the closing has to happen within the event itself.
    fixture.sim->eventSystem().injectMouse(InputEventType::leftMouseDown, Point { 10, 10 });
    EXPECT_FALSE(hud->isShown());
}

// The plim's own work ends with the clipboard write: the panel is made, laid out and shown on the
// next turn of the main loop, while the model, the click monitor and the auto-dismiss are there
// at once.
TEST_F(ContextHUDControllerTest, ThePanelComesUpOnTheTurnAfterThePlim)
{
    hud->show(textPlim(QStringLiteral("hello")), std::nullopt, false, Rect(500, 500, 200, 50), Point { 550, 520 });
    EXPECT_TRUE(hud->isShown());
    // This controller has not shown anything yet, so there is no window at all. Once one exists it
    // is kept, and the later part of the test asks whether it is visible.
    EXPECT_EQ(hud->panel(), nullptr);
    EXPECT_EQ(hud->panelFrame(), std::nullopt);
    EXPECT_EQ(hud->string().panel(), nullptr);
    ASSERT_NE(hud->model(), nullptr);
    EXPECT_EQ(hud->model()->quote(), QStringLiteral("hello"));
    EXPECT_TRUE(hud->hasOutsideClickMonitor());
    EXPECT_TRUE(hud->hasPendingDismiss());

    fixture.advance(0);
    ASSERT_NE(hud->panel(), nullptr);
    EXPECT_TRUE(hud->panel()->isVisible());
    EXPECT_TRUE(hud->panelFrame().has_value());
    EXPECT_NE(hud->string().panel(), nullptr);

    // Dismissed before its turn came, it never shows.
    hud->dismiss();
    hud->show(textPlim(QStringLiteral("gone")), std::nullopt, false, std::nullopt, Point { 300, 600 });
    hud->dismiss();
    fixture.advance(0);
    EXPECT_FALSE(hud->panel()->isVisible());
    EXPECT_EQ(hud->string().panel(), nullptr);
}

// One panel serves every plim: the next plim's panel is the same window, hidden first with its
// string, then shown again with the new plim's content, size and place.
TEST_F(ContextHUDControllerTest, ANewPlimReplacesThePanelsContentInTheSameWindow)
{
    // Taken before the first plim. After two plims the number may be higher by one and no more:
    // the second must replace the monitor, not add another.
    const std::size_t monitorsBefore = fixture.sim->eventSystem().globalMonitorCount();
    showText();
    const HUDPanel* first = hud->panel();
    const Rect firstFrame = *hud->panelFrame();

    hud->show(textPlim(QStringLiteral("again")), pngBytes(600, 400), false, std::nullopt, Point { 100, 600 });
    EXPECT_FALSE(first->isVisible()) << "the first panel goes before the second shows";
    EXPECT_EQ(hud->string().panel(), nullptr);
    fixture.advance(0);
    EXPECT_EQ(hud->panel(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(fixture.sim->eventSystem().globalMonitorCount(), monitorsBefore + 1);
    EXPECT_EQ(hud->model()->quote(), QStringLiteral("again"));
    EXPECT_EQ(&hud->view()->model(), hud->model());
    EXPECT_EQ(hud->view()->shownText(), QStringLiteral("again"));
    EXPECT_TRUE(hud->view()->showsPicture());
    EXPECT_EQ(hud->view()->segmentTitles(), (std::vector { QStringLiteral("Both"), QStringLiteral("Plain") }));
    // Sized for the picture, placed by the new pointer, with the string to its eyelet.
    const Rect frame = *hud->panelFrame();
    EXPECT_GT(frame.height(), firstFrame.height());
    // The stored frame and the real window must agree, or the placement and the string would be
    // worked out from a wrong size.
    EXPECT_EQ(frame.size, (Size { double(first->width()), double(first->height()) }));
    // The pointer's 100 less the usual 60.
    EXPECT_EQ(frame.minX(), 40);
    EXPECT_NE(hud->string().panel(), nullptr);

    // The format switch of the reused panel writes for the new plim.
    hud->view()->segmentButton(ContextOutputFormat::plain)->click();
    ASSERT_EQ(board().size(), 1);
    EXPECT_TRUE(board()[0].types.contains(QStringLiteral("public.png")));
    EXPECT_FALSE(board()[0].types.contains(QStringLiteral("public.utf8-plain-text")));

    // And back to a text plim: the picture goes, the text formats come back.
    hud->show(textPlim(QStringLiteral("third")), std::nullopt, true, std::nullopt, Point { 300, 600 });
    fixture.advance(0);
    EXPECT_EQ(hud->panel(), first);
    EXPECT_FALSE(hud->view()->showsPicture());
    EXPECT_EQ(hud->view()->segmentTitles(), (std::vector { QStringLiteral("Context"), QStringLiteral("Plain") }));
    EXPECT_TRUE(hud->view()->segmentButton(ContextOutputFormat::plain)->isChecked());
    EXPECT_EQ(hud->view()->shownText(), QStringLiteral("third"));
    // Both text plims are one short line, so the height added for the picture has to be gone
    // again.
    EXPECT_EQ(hud->panelFrame()->size, firstFrame.size);
}

TEST_F(ContextHUDControllerTest, SwitchingAPicturePlimWritesThePictureAloneThenBothAgain)
{
    const QByteArray png = pngBytes();
    hud->show(textPlim(QStringLiteral("hello")), png, false, std::nullopt, Point { 300, 600 });
    fixture.advance(0);
    // Set on the model directly, without the button, so the clipboard write must follow from the
    // model's change.
    hud->model()->setFormat(ContextOutputFormat::plain);
    ASSERT_EQ(board().size(), 1);
    EXPECT_TRUE(board()[0].types.contains(QStringLiteral("public.png")));
    EXPECT_FALSE(board()[0].types.contains(QStringLiteral("public.utf8-plain-text")));
    hud->model()->setFormat(ContextOutputFormat::both);
    // Going back to both formats has to arm the two-step paste again, not just write the
    // clipboard.
    EXPECT_TRUE(environment->twoStepPaster().plan().isArmed());
    // A format change keeps the panel 8 s from then on.
    fixture.advance(7.9);
    EXPECT_TRUE(hud->isShown());
    fixture.advance(0.2);
    EXPECT_FALSE(hud->isShown());
}

TEST_F(ContextHUDControllerTest, TrayButtonClosesAndOpensTheHistory)
{
    showText();
    hud->view()->trayButton()->click();
    EXPECT_FALSE(hud->isShown());
    EXPECT_EQ(trayOpenings, 1);
}

TEST_F(ContextHUDControllerTest, FadesInUnlessMotionIsReduced)
{
    showText();
    // The window came up on this very turn, so the fade has only begun.
    EXPECT_LT(hud->panel()->windowOpacity(), 0.5);
    fixture.advance(0.2);
    EXPECT_EQ(hud->panel()->windowOpacity(), 1.0);

    fixture.sim->workspace().setReduceMotion(true);
    // The setting has to be looked up at each plim, because the controller and its window are the
    // same as before.
    showText();
    EXPECT_EQ(hud->panel()->windowOpacity(), 1.0);
}

TEST_F(ContextHUDControllerTest, TagSwingsIntoPlaceAboutItsEyeletUnlessMotionIsReduced)
{
    showText();
    const TagSwing* swing = hud->swing();
    ASSERT_NE(swing, nullptr);
    ASSERT_NE(hud->view()->graphicsEffect(), nullptr);
    // Raised and turned at first: the eyelet rises 6 points, the far end more.
    const QPointF eyelet(ContextHUDView::eyeletOffset, ContextHUDView::eyeletOffset);
    // In the view's coordinates y grows downwards, so a rise of 6 points is a subtraction.
    EXPECT_NEAR(swing->currentTransform().map(eyelet).y(), eyelet.y() - 6, 1e-9);
    // A point near the far end, level with the eyelet. A plain shift would raise it by 6 as well,
    // so rising further proves the turn.
    EXPECT_LT(swing->currentTransform().map(QPointF(380, eyelet.y())).y(), eyelet.y() - 6);

    // The spring's own settling time plus a small margin, so the test still holds when the spring
    // is tuned differently.
    fixture.advance(TagSwing::spring().settlingDuration() + 0.05);
    EXPECT_EQ(hud->swing(), nullptr);
    EXPECT_EQ(hud->view()->graphicsEffect(), nullptr) << "the tag hangs still, drawn directly";

    // A dismissal in the middle of a swing ends it with the panel.
    showText();
    // Shown again after the first swing has ended, the reused panel must start a new one.
    ASSERT_NE(hud->swing(), nullptr);
    hud->dismiss();
    EXPECT_EQ(hud->swing(), nullptr);

    fixture.sim->workspace().setReduceMotion(true);
    showText();
    EXPECT_EQ(hud->swing(), nullptr);
    EXPECT_EQ(hud->view()->graphicsEffect(), nullptr);
}

} // namespace
} // namespace plim
