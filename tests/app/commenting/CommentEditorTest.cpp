/*
 * Exercises the comment editor in two layers: the pure placement function over a table of targets
 * and screens, and the controller driven through its panel with simulated screens and a simulated
 * workspace. A fixture builds requests whose callbacks only record what happened, so a test shows
 * a request, types or clicks, and then reads the counters. The tests also fix the order at
 * closing, where the panel is gone before the save callback runs, and which application gets the
 * keyboard afterwards.
 */
#include "app/commenting/CommentEditorController.h"
#include "app/commenting/EditorPanel.h"
#include "app/commenting/EditorPlacement.h"
#include "app/commenting/EditorTextView.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimWorkspace.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    // A 1440 × 900 screen with a 25 point panel on top, and a second one to its right.
    const Screen mainScreen { Rect { 0, 0, 1440, 900 }, Rect { 0, 0, 1440, 875 }, 1, 1 };
    // Starts at x 1440, exactly where the main screen ends, and is taller than it, so a wrongly
    // chosen screen gives a different x or y in the cases below.
    const Screen rightScreen { Rect { 1440, 0, 1920, 1080 }, Rect { 1440, 0, 1920, 1080 }, 1, 2 };
    const Size panelSize { 360, 172 };

    TEST(EditorPlacementTest, PanelGoesBelowAboveOrOverTheTargetInsideTheScreen)
    {
        struct Case {
            const char* name;
            Rect target;
            std::vector<Screen> screens;
            Point origin;
        };
        const std::vector<Screen> both { mainScreen, rightScreen };
        // Coordinates are in points with y up, and an origin is the panel's bottom-left corner.
        // The gap to the target is 36 and the margin to the screen edge is 8. Below the target, y
        // is 500 − 36 − 172 = 292. A target at y 50 leaves no room there, so the panel starts 36
        // over its top, 50 + 24 + 36 = 110. At the right edge x is pulled back from 1400 to 1440 −
        // 360 − 8 = 1072.
        const Case cases[] = {
            { "below", Rect { 100, 500, 80, 24 }, both, Point { 100, 500 - 36 - 172 } },
            { "above near the bottom", Rect { 100, 50, 80, 24 }, both, Point { 100, 74 + 36 } },
            { "over a target filling the screen", Rect { 0, 0, 1440, 875 }, both,
                Point { 8, 875 - 36 - 172 } },
            { "right edge", Rect { 1400, 500, 30, 20 }, { mainScreen }, Point { 1440 - 360 - 8, 292 } },
            { "left of the screen", Rect { -50, 500, 80, 24 }, both, Point { 8, 292 } },
            { "second screen", Rect { 2000, 600, 80, 24 }, both, Point { 2000, 600 - 36 - 172 } },
            { "centre on no screen, touching the second", Rect { 1420, 1070, 40, 40 }, both, Point { 1448, 862 } },
            // Without screens the target is the bounds: the panel is held at its bottom-left corner and
            // the 8 point margin.
            { "no screen", Rect { 100, 500, 80, 24 }, {}, Point { 108, 500 } },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(EditorPlacement::panelOrigin(panelSize, c.target, c.screens), c.origin) << c.name;
        }
    }

    // Holds the controller with its simulated surroundings and the records the callbacks write to.
    // Screens and workspace are declared before the editor because the editor is constructed from
    // them, and members are initialised in the order of declaration.
    class CommentEditorTest : public ::testing::Test {
    protected:
        CommentEditorTest() { screens.setScreens({ mainScreen }); }

        // With a number the request stands for a saved comment and carries a delete callback;
        // without one it is a new comment and has none. The tests see this as a "#3" badge with a
        // delete button against a "New" badge without one.
        CommentEditorRequest request(std::optional<std::int64_t> number = std::nullopt)
        {
            CommentEditorRequest request;
            request.number = number;
            request.summary = QStringLiteral("button · Save");
            request.frame = Rect { 100, 500, 80, 24 };
            request.text = QStringLiteral("Start");
            request.save = [this](const QString& text) {
                saved.push_back(text);
                // Looks at the controller from inside the callback, the only moment that shows
                // whether the panel was closed before or after saving.
                openWhileSaving = editor.panel() != nullptr;
            };
            request.cancel = [this] { ++cancels; };
            if (number) {
                request.remove = [this] { ++deletes; };
            }
            return request;
        }

        // Delivers the key press straight to the widget and returns after it was handled, so a
        // test can check the outcome on the next line without running an event loop.
        void type(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
        {
            // A plain Return carries the "\r" a keyboard would send, which lets the text view
            // insert a line break; with a modifier the event has no text.
            const QString text = key == Qt::Key_Return && modifiers == Qt::NoModifier ? QStringLiteral("\r") : QString();
            QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
            QApplication::sendEvent(&widget, &press);
        }

        sim::SimScreens screens;
        sim::SimWorkspace workspace;
        CommentEditorController editor { screens, workspace, nullptr, Appearance::light };
        std::vector<QString> saved;
        // Starts as true so that the check for false also fails when the save callback did not run
        // at all.
        bool openWhileSaving = true;
        int cancels = 0;
        int deletes = 0;
    };

    TEST_F(CommentEditorTest, CtrlReturnSavesTheTrimmedTextAfterClosing)
    {
        editor.show(request());
        ASSERT_TRUE(editor.panel());
        EXPECT_EQ(editor.panel()->badgeText(), QStringLiteral("New"));
        EXPECT_FALSE(editor.panel()->deleteButton());
        // Placed below the target: top-left y = 900 − (500 − 36 − 172) − 172.
        EXPECT_EQ(editor.panel()->pos(), QPoint(100, 900 - 292 - 172));

        auto& text = editor.panel()->textView();
        text.setPlainText(QStringLiteral("  first line"));
        // Setting the text leaves the cursor at the start; without this move the line break and
        // the second line would land before "first line".
        text.moveCursor(QTextCursor::End);
        type(text, Qt::Key_Return);
        text.insertPlainText(QStringLiteral("second\n "));
        // Shift is held as well, so the shortcut has to work with an extra modifier. Trimming
        // takes the two leading spaces and the closing line break and space, but keeps the break
        // between the lines.
        type(text, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);

        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0], QStringLiteral("first line\nsecond"));
        EXPECT_FALSE(openWhileSaving);
        EXPECT_FALSE(editor.panel());
    }

    TEST_F(CommentEditorTest, BlankTextDoesNotSave)
    {
        editor.show(request());
        editor.panel()->textView().setPlainText(QStringLiteral(" \n\t "));
        // White space alone trims to nothing, so the click is ignored: the callback is not run and
        // the panel stays open for more typing.
        editor.panel()->saveButton().click();
        EXPECT_TRUE(saved.empty());
        EXPECT_TRUE(editor.panel());
    }

    TEST_F(CommentEditorTest, EscapeCancelsAndDeleteDeletes)
    {
        editor.show(request(3));
        EXPECT_EQ(editor.panel()->badgeText(), QStringLiteral("#3"));
        type(editor.panel()->textView(), Qt::Key_Escape);
        EXPECT_EQ(cancels, 1);
        EXPECT_FALSE(editor.panel());

        editor.show(request(3));
        ASSERT_TRUE(editor.panel()->deleteButton());
        editor.panel()->deleteButton()->click();
        EXPECT_EQ(deletes, 1);
        // Still 1 from the Escape above: deleting closes the editor without counting as a cancel.
        EXPECT_EQ(cancels, 1);
        EXPECT_TRUE(saved.empty());
    }

    TEST_F(CommentEditorTest, ShowingAgainReplacesTheOpenEditorWithoutCallingIt)
    {
        editor.show(request());
        // A QPointer becomes null once its panel is deleted, so the comparison below holds even if
        // the new panel gets the memory address of the old one.
        QPointer<EditorPanel> first = editor.panel();
        int secondSaves = 0;
        auto next = request(2);
        next.save = [&](const QString&) { ++secondSaves; };
        editor.show(next);
        EXPECT_NE(editor.panel(), first.data());
        editor.panel()->saveButton().click();
        EXPECT_EQ(secondSaves, 1);
        EXPECT_TRUE(saved.empty());
        EXPECT_EQ(cancels, 0);

        // A save callback that opens the editor again leaves a fresh one open.
        auto retry = request();
        retry.save = [&](const QString&) { editor.show(request()); };
        editor.show(retry);
        editor.panel()->saveButton().click();
        EXPECT_TRUE(editor.panel());
        // No event loop runs here, so postponed deletions are carried out by hand. The closed
        // panel may go, but the one opened from inside the callback has to survive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.panel());
    }

    TEST_F(CommentEditorTest, ClosingGivesTheKeyboardBackToTheApplicationThatHadIt)
    {
        constexpr ProcessId user = 100;
        constexpr ProcessId other = 200;
        workspace.launch(RunningApplication { user, QStringLiteral("org.example.Editor"), QStringLiteral("Editor") });
        workspace.launch(RunningApplication { other, QStringLiteral("org.example.Viewer"), QStringLiteral("Viewer") });
        // Makes process 1 the application under test, so setting 1 as frontmost means that our own
        // window has the keyboard.
        workspace.setCurrentProcessIdentifier(1);
        struct Case {
            const char* name;
            std::function<void()> finish;
        };
        // The four ways an editor can end. Each function asks for the panel when it runs, because
        // every pass of the loop opens a new one.
        const Case cases[] = {
            { "save", [&] { editor.panel()->saveButton().click(); } },
            { "escape", [&] { type(editor.panel()->textView(), Qt::Key_Escape); } },
            { "delete", [&] { editor.panel()->deleteButton()->click(); } },
            { "closed by comment mode", [&] { editor.close(); } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            workspace.setFrontmost(user);
            // The list of activations grows through all passes, so each pass counts from here and
            // expects exactly one more.
            const std::size_t before = workspace.activations().size();
            editor.show(request(3));
            // The editor has the keyboard now; another application is not where it goes back to.
            workspace.setFrontmost(1);
            c.finish();
            ASSERT_EQ(workspace.activations().size(), before + 1);
            EXPECT_EQ(workspace.activations().back(), user);
        }

        // A second editor replacing the first still gives back to the application of the first.
        workspace.setFrontmost(other);
        editor.show(request());
        workspace.setFrontmost(1);
        // At this point our own process is in front, so the application noted for the first editor
        // has to be carried over to the second. The loop above ended with the user's process,
        // which keeps an old entry from passing for this one.
        editor.show(request(2));
        editor.panel()->saveButton().click();
        EXPECT_EQ(workspace.activations().back(), other);

        // Opened while our own window had the keyboard: nothing to give back.
        workspace.setFrontmost(1);
        const std::size_t before = workspace.activations().size();
        editor.show(request());
        editor.close();
        // Closing with nothing open is allowed and activates nothing.
        editor.close();
        EXPECT_EQ(workspace.activations().size(), before);
    }

} // namespace
} // namespace plim::test
