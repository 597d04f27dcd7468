/*
 * Exercises the session bar controller against a simulated platform, from the first show through
 * dragging to a change of screens. The fixture joins a comment store in a temporary directory, a
 * model and a lazily built controller, and the tests call modelChanged after changing the store so
 * that the bar shows or hides. Where the bar lands is read back through frame(), and what is
 * remembered through the stored defaults string under originKey. Screen rectangles are bottom-up,
 * while the simulated pointer and Qt mouse events are top-down, so the expected signs differ
 * between them.
 */
#include "app/commenting/BarButton.h"
#include "app/commenting/ConfirmButton.h"
#include "app/commenting/CountButton.h"
#include "app/commenting/SessionBarController.h"
#include "app/commenting/SessionBarModel.h"
#include "app/kit/KitTestSupport.h"
#include "comments/CommentStore.h"
#include "platform/sim/SimPlatform.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

#include <cmath>

namespace plim::test {
namespace {

    // Members are declared in dependency order, because each is built from references to earlier
    // ones. The controller comes last, so it is destroyed while the model, motion and platform it
    // uses still exist.
    class SessionBarControllerTest : public ::testing::Test {
    protected:
        SessionBarControllerTest()
        {
            // Screens and pointer are in place before any test body runs, so the lazily built
            // controller never starts without them. Pointer y 400 from the top is 500 from the
            // bottom of the 900-point screen, which is inside it.
            platform.screens().setScreens({ wide });
            platform.screens().setNotificationQueue(&platform.scheduler().main());
            platform.eventSystem().setPointerLocation(Point { 300, 400 });
        }

        void open(const QString& title)
        {
            store.newSession(title);
            // The picture is only the eight-byte PNG signature. The comment itself is what
            // matters, since it makes the count "1 comment".
            store.addComment(QStringLiteral("First"), CommentTarget {}, QByteArray("\x89PNG\r\n\x1a\n"));
            controller().modelChanged();
        }
        void end()
        {
            store.closeSession();
            controller().modelChanged();
        }

        SessionBarController& controller()
        {
            // Built on first use, so a test can set defaults or screens beforehand. Later calls
            // return the same controller, which lets a test show the bar again without a restart.
            if (!m_controller) {
                m_controller = std::make_unique<SessionBarController>(SessionBarController::Services {
                    model, platform.defaults(), platform.screens(), platform.eventSystem(), platform.scheduler().main(),
                    motion });
            }
            return *m_controller;
        }

        // The user drags the bar by its background, `steps` moves of (dx, dy) each.
        void drag(int dx, int dy, int steps)
        {
            SessionBarPanel& panel = controller().panel();
            // The press lands 4 points inside the panel's top-left corner, and `at` is that same
            // spot in global coordinates.
            QPointF at = panel.pos() + QPointF(4, 4);
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panel, &press);
            for (int step = 0; step < steps; ++step) {
                // Only the global position advances. The local one stays at (4, 4), as it would
                // for a panel that follows the pointer.
                at += QPointF(dx, dy);
                QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&panel, &move);
            }
            // Sampled before the release, so a test can tell a write made during the moves from
            // one made when the button goes up.
            storedWhileMoving = platform.defaults().stringValue(SessionBarController::originKey);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&panel, &release);
        }

        const Screen wide { Rect { 0, 0, 1440, 900 }, Rect { 0, 30, 1440, 845 }, 1, 1 };
        QTemporaryDir temp;
        sim::SimPlatform platform;
        test::KitPreferences preferences;
        KitMotion motion { platform.clock(), platform.scheduler().main(), preferences };
        CommentStore store { temp.path() + QStringLiteral("/comments/"), platform.clock() };
        SessionBarModel model { SessionBarModel::Services { store, platform.defaults(), platform.workspace(),
                                    platform.scheduler().main(), {}, std::nullopt },
            SessionBarModel::Actions {} };
        // Empty when nothing was stored under originKey by the end of the last move; filled by
        // drag().
        std::optional<QString> storedWhileMoving;
        std::unique_ptr<SessionBarController> m_controller;
    };

    TEST_F(SessionBarControllerTest, ShowsAtTheBottomThenWhereTheUserLeftIt)
    {
        EXPECT_FALSE(controller().panel().isVisible()) << "no session, no bar";
        open(QStringLiteral("Review"));
        ASSERT_TRUE(controller().panel().isVisible());
        const Rect first = controller().frame();
        // Bottom-up, the visible frame starts at y 30, so the bar's lower edge is expected at 42.
        // Its middle is expected at 720, half of the 1440-point width.
        EXPECT_NEAR(first.minY(), 30 + 12, 1) << "12 points above the bottom of the visible frame";
        EXPECT_NEAR(first.midX(), 720, 1);
        EXPECT_EQ(controller().view().countButton().text(), QStringLiteral("1 comment"));

        // Ten moves of (10, -5) add up to (100, -50) in Qt's top-down coordinates. That is 100 to
        // the right and 50 up, hence plus 50 on the bottom-up minY below.
        drag(10, -5, 10);
        EXPECT_FALSE(storedWhileMoving) << "nothing is stored while the bar moves";
        const std::optional<QString> stored = platform.defaults().stringValue(SessionBarController::originKey);
        ASSERT_TRUE(stored);
        EXPECT_EQ(*SessionBarController::parseOrigin(*stored), (Point { first.minX() + 100, first.minY() + 50 }));

        end();
        EXPECT_FALSE(controller().panel().isVisible());
        // A second session in the same controller must use the place left by the drag, not the
        // bottom centre again.
        open(QStringLiteral("Next"));
        EXPECT_EQ(controller().frame().minX(), first.minX() + 100);
        EXPECT_EQ(controller().frame().minY(), first.minY() + 50);
    }

    // The pointer is read top-down and the screens are bottom-up: the bar first shows on the
    // screen the pointer is really on.
    TEST_F(SessionBarControllerTest, FirstShownOnTheScreenUnderThePointer)
    {
        const Screen above { Rect { 0, 900, 1440, 900 }, Rect { 0, 900, 1440, 870 }, 1, 2 };
        platform.screens().setScreens({ wide, above });
        struct Case {
            const char* name;
            Point pointer; // top-down, from the top-left of the first screen
            const Screen& expected;
        };
        // With the first screen 900 high, top-down y 100 becomes 800, on the first screen, and y
        // -500 becomes 1400, on the one above, which spans 900 to 1800. Without the flip, -500
        // would lie below both screens.
        const std::vector<Case> cases = {
            { "near the top of the first screen", Point { 300, 100 }, wide },
            { "on the screen above it", Point { 300, -500 }, above },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            platform.eventSystem().setPointerLocation(c.pointer);
            open(QStringLiteral("Review"));
            const Rect shown = controller().frame();
            EXPECT_TRUE(c.expected.visibleFrame.contains(Point { shown.midX(), shown.midY() }))
                << shown.minX() << "," << shown.minY();
            // Ending the session hides the bar, so the next pass is a new show that has to choose
            // its screen again.
            end();
        }
    }

    TEST_F(SessionBarControllerTest, StoredPlacesThatAreNotOnAScreenArePutBack)
    {
        // These cover non-finite numbers, finite places far outside the screen on either side, and
        // text that is no point at all. Each is stored before open(), since the place is needed
        // when the bar is shown.
        const char* places[] = { "{nan, 200}", "{inf, 200}", "{9000, 9000}", "{-5000, 10}", "rubbish" };
        for (const char* place : places) {
            SCOPED_TRACE(place);
            platform.defaults().set(SessionBarController::originKey, QString::fromLatin1(place));
            open(QStringLiteral("Review"));
            const Rect shown = controller().frame();
            // The finite check gives a clear failure of its own, apart from the check that the
            // bar's middle lies in the visible frame.
            EXPECT_TRUE(std::isfinite(shown.minX()) && std::isfinite(shown.minY()));
            EXPECT_TRUE(wide.visibleFrame.contains(Point { shown.midX(), shown.midY() }));
            end();
        }
        // Fractions and negative coordinates still parse: being off the current screen is a matter
        // for placing the bar, not for reading the string.
        EXPECT_EQ(SessionBarController::parseOrigin(QStringLiteral("{12.5, -3}")), (Point { 12.5, -3 }));
    }

    TEST_F(SessionBarControllerTest, ScreenChangeMovesTheBarBackWithoutStoringIt)
    {
        platform.defaults().set(SessionBarController::originKey, QStringLiteral("{1000, 700}"));
        open(QStringLiteral("Review"));
        ASSERT_NEAR(controller().frame().minX(), 1000, 1);
        // On a screen 1024 wide, a bar left at x 1000 would have only 24 points showing, so it has
        // to move.
        platform.screens().setScreens({ Screen { Rect { 0, 0, 1024, 768 }, Rect { 0, 0, 1024, 768 }, 1, 2 } });
        // The change is notified through the main queue, so the simulated scheduler must run
        // before the frame is read.
        platform.scheduler().advance(0.1);
        const Rect moved = controller().frame();
        EXPECT_LE(moved.maxX(), 1024);
        EXPECT_LE(moved.maxY(), 768);
        // The string must be exactly what was set. Storing the corrected position would lose the
        // place the user chose on the larger screen.
        EXPECT_EQ(platform.defaults().stringValue(SessionBarController::originKey), QStringLiteral("{1000, 700}"));
    }

    TEST_F(SessionBarControllerTest, EndAsksFirstAndCopyIsOffWithoutComments)
    {
        // Calls newSession directly because open() would add a comment, and this test needs a
        // session with none.
        store.newSession(QStringLiteral("Empty"));
        controller().modelChanged();
        SessionBarView& view = controller().view();
        EXPECT_EQ(view.countButton().text(), QStringLiteral("No comments yet"));
        EXPECT_FALSE(view.copyButton().isEnabled());
        EXPECT_EQ(view.copyButton().accessibleName(), QStringLiteral("Copy all comments as Markdown"));

        // The first click on End only raises the question. Cancelling must clear that state and
        // leave the session in the store.
        view.endButton().click();
        EXPECT_TRUE(model.confirmingEnd());
        view.cancelButton().click();
        EXPECT_FALSE(model.confirmingEnd());
        EXPECT_TRUE(store.session());
    }

} // namespace
} // namespace plim::test
