/*
 * Checks the window around the tour: which keys turn a page, where the window opens, and how its
 * controller opens, closes and restarts the tour. The arrow rule and the placement are tested as
 * plain tables without a window. The other tests build a controller over simulated screens and
 * send it key events, which pass through the window to the model; reaching the last page comes
 * back through a callback that the fixture counts.
 */
#include "app/onboarding/TourTestSupport.h"
#include "app/onboarding/TourVideoTestSupport.h"
#include "app/onboarding/TourView.h"
#include "app/onboarding/TourWindow.h"
#include "app/onboarding/TourWindowController.h"
#include "app/onboarding/TourWindowPlacement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace plim {
namespace {

TEST(TourWindowTest, OnlyPlainArrowPressesStepThePages)
{
    struct Row {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        // True means forward and false means back. Empty means that the event is not a page turn
        // at all, so it must not be confused with false.
        std::optional<bool> step;
    };
    // The keypad flag is the one modifier let through, because Qt sets it on ordinary arrow keys
    // on macOS. A held key counts as well, so repeats keep turning pages.
    const std::vector<Row> rows {
        { "right", QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, false, true },
        { "left", QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, false, false },
        { "right held down", QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, true, true },
        { "keypad flag", QEvent::KeyPress, Qt::Key_Left, Qt::KeypadModifier, false, false },
        { "shift", QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier, false, std::nullopt },
        { "ctrl", QEvent::KeyPress, Qt::Key_Right, Qt::ControlModifier, false, std::nullopt },
        { "alt", QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier, false, std::nullopt },
        { "super", QEvent::KeyPress, Qt::Key_Left, Qt::MetaModifier, false, std::nullopt },
        { "release", QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, false, std::nullopt },
        { "up", QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, false, std::nullopt },
    };
    for (const Row& row : rows) {
        const QKeyEvent event(row.type, row.key, row.modifiers, QString(), row.repeat);
        EXPECT_EQ(TourWindow::arrowStep(event), row.step) << row.name;
    }
}

TEST(TourWindowTest, OpensCentredOnTheScreenUnderThePointer)
{
    // Two screens side by side in the screen space; the second is shorter and sits higher, with
    // a panel along its top.
    const Screen left { Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1053), 1, 1 };
    // In the screens' rectangles y grows upwards, so 750 usable out of 781 leaves the panel 31 at
    // the top. The odd width of 1281 puts the centre on a half, which brings the rounding into
    // play.
    const Screen right { Rect(1920, 300, 1281, 781), Rect(1920, 300, 1281, 750), 1, 2 };
    struct Row {
        const char* name;
        // Unlike the screens, the pointer is measured down from the first screen's top. A y of 500
        // is 1080 - 500 = 580 up, inside the second screen's 300 to 1081; a y of 900 is 180 up,
        // below that screen, and so falls in the gap.
        std::optional<Point> pointer;
        // The first screen is the fallback when the pointer is unknown or on none of them. An
        // empty list gives no frame.
        std::vector<Screen> screens;
        std::optional<Rect> frame;
    };
    const std::vector<Row> rows {
        { "pointer on the first", Point { 100, 100 }, { left, right }, Rect(530, 233, 860, 640) },
        // The first screen: 960 - 430 across; 526.5 - 320 = 206.5 rounds to 207, so the top edge
        // is 1080 - 847 = 233 down. The second: 1920 + 640.5 - 430 = 2130.5 rounds away from zero;
        // 300 + 375 - 320 = 355, whose top edge lies 1080 - 995 = 85 down.
        { "pointer on the second", Point { 2000, 500 }, { left, right }, Rect(2131, 85, 860, 640) },
        { "pointer in the gap", Point { 2000, 900 }, { left, right }, Rect(530, 233, 860, 640) },
        { "pointer unknown", std::nullopt, { left, right }, Rect(530, 233, 860, 640) },
        { "no screen", Point { 100, 100 }, {}, std::nullopt },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(TourWindowPlacement::frame(row.pointer, row.screens, 860, 640), row.frame) << row.name;
    }
}

// A controller on one simulated screen with the pointer on it. Both are set before the controller
// is built, so the window opens at the place worked out in the first row above.
struct Tour : test::TourFixture {
    Tour()
    {
        desktop.screens().setScreens({ Screen { Rect(0, 0, 1920, 1080), Rect(0, 0, 1920, 1053), 1, 1 } });
        desktop.eventSystem().setPointerLocation(Point { 40, 40 });
        controller = std::make_unique<TourWindowController>(
            TourWindowController::Facilities { settings(), layout(), kit.motion, desktop.screens(),
                desktop.eventSystem(),
                [] {
                    return std::make_unique<test::ScriptedVideoPlayer>(
                        std::make_shared<test::ScriptedVideoPlayer::Record>());
                } },
            [this] { ++ends; });
    }

    // A key as the desktop delivers it: to the widget with the focus, else to the window.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
    {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr || target->window() != &controller->window()) {
            target = &controller->window();
        }
        // sendEvent delivers at once and leaves the event with the caller, so a local one will do
        // and its effects can be checked on the next line.
        QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
        QApplication::sendEvent(target, &event);
    }

    int index() const { return controller->model().stepper().index(); }

    // Held by pointer so that a test can destroy it early. As a member of the derived struct it
    // also goes before the desktop and kit it was given.
    std::unique_ptr<TourWindowController> controller;
    int ends = 0;
};

TEST(TourWindowControllerTest, TheWindowIsTheTourOfFixedSize)
{
    Tour tour;
    tour.controller->show();
    EXPECT_EQ(tour.controller->window().windowTitle(), QStringLiteral("Get started with Plim"));
    EXPECT_EQ(tour.controller->window().size(), QSize(860, 640));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(tour.controller->window().minimumSize(), tour.controller->window().maximumSize());
    EXPECT_FALSE(tour.controller->window().windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(tour.controller->window().geometry(), QRect(530, 233, 860, 640));
}

TEST(TourWindowControllerTest, ReopeningFromClosedStartsOverWhileShowingAgainKeepsThePage)
{
    Tour tour;
    tour.controller->open();
    tour.press(Qt::Key_Right);
    tour.press(Qt::Key_Right);
    tour.controller->show();
    EXPECT_EQ(tour.index(), 2) << "already open: only brought to the front";

    tour.press(Qt::Key_Escape);
    EXPECT_FALSE(tour.controller->isOpen());
    EXPECT_EQ(tour.ends, 0) << "closing is not reaching the end";
    tour.controller->show();
    EXPECT_TRUE(tour.controller->isOpen());
    EXPECT_EQ(tour.index(), 0);
    // The visited pages are forgotten too, not just the position; otherwise the dots would still
    // show pages as seen.
    EXPECT_EQ(tour.controller->model().stepper().visited(), (std::set<int> { 0 }));
}

TEST(TourWindowControllerTest, ArrowsWalkThePagesAndThePastTheEndClosesIt)
{
    Tour tour;
    tour.controller->show();
    tour.press(Qt::Key_Left);
    EXPECT_EQ(tour.index(), 0) << "left on the first page changes nothing";
    // Six steps lead from index 0 to 6. The first is a fresh press and the other five are repeats,
    // as from a key held down.
    for (int i = 0; i < 6; ++i) {
        tour.press(Qt::Key_Right, Qt::NoModifier, i > 0);
    }
    EXPECT_EQ(tour.index(), 6);
    EXPECT_EQ(tour.ends, 1);
    // Arriving at the last page reports the end but leaves the window open; it takes one more step
    // forward to close it.
    EXPECT_TRUE(tour.controller->isOpen());
    tour.press(Qt::Key_Left);
    EXPECT_EQ(tour.index(), 5);
    tour.press(Qt::Key_Right);
    EXPECT_EQ(tour.ends, 2) << "every arrival at the end is told";
    tour.press(Qt::Key_Right, Qt::NoModifier, true);
    EXPECT_FALSE(tour.controller->isOpen());
}

TEST(TourWindowControllerTest, ReturnIsNextAndArrowsWithModifiersReachTheFocusedView)
{
    Tour tour;
    tour.controller->show();
    tour.press(Qt::Key_Return);
    EXPECT_EQ(tour.index(), 1);

    // A field in the window with the focus sees shifted arrows but never a plain one.
    auto* field = new QLineEdit(QStringLiteral("abc"), &tour.controller->view());
    field->setFocus();
    // Qt gives a widget the focus only within the active window, so the window is activated first
    // and the focus asked for again.
    tour.controller->window().activateWindow();
    QApplication::setActiveWindow(&tour.controller->window());
    field->setFocus();
    // With the cursor behind "abc", Shift+Left selects exactly the "c".
    field->setCursorPosition(3);
    QKeyEvent shiftLeft(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QApplication::sendEvent(field, &shiftLeft);
    EXPECT_EQ(field->selectedText(), QStringLiteral("c"));
    EXPECT_EQ(tour.index(), 1);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(field, &left);
    EXPECT_EQ(tour.index(), 0);
    // Had the field received the plain arrow, the cursor would have moved and the selection would
    // be gone.
    EXPECT_EQ(field->selectedText(), QStringLiteral("c")) << "the plain arrow never reached the field";
}

TEST(TourWindowControllerTest, CallbacksThatOutliveTheControllerDoNothing)
{
    Tour tour;
    tour.controller->show();
    tour.controller->model().jump(TourStep::history);
    // Both are copies: the window and model they came from go away with the controller, while the
    // copies can still be called.
    const std::function<void(bool)> arrow = tour.controller->window().onArrow;
    const TourModel::Actions actions = tour.controller->model().actions();
    tour.controller.reset();
    // With the controller alive, this arrow would have reached the end.
    arrow(true);
    actions.close();
    // The counter belongs to the fixture, so it can still be read after the controller is gone.
    EXPECT_EQ(tour.ends, 0);
}

} // namespace
} // namespace plim
