/*
 * Runs the update dialog modally on a simulated desktop and checks what it answers, which
 * application it leaves in front and which addresses it opens. Since runModal blocks until the
 * dialog is answered, a test hangs its user's actions on onShown beforehand, and the dialog calls
 * it once it runs. Keys go in as Qt events sent straight to a widget, so presses, repeats and
 * releases can be given separately. The simulated workspace records activations and opened
 * addresses, which are read after the run.
 */
#include "app/menubar/UpdateReadyDialog.h"
#include "app/menubar/UpdateReadyView.h"

#include "app/kit/PaperButton.h"
#include "platform/sim/SimWorkspace.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace plim {
namespace {

constexpr ProcessId plimPid = 100;
constexpr ProcessId editorPid = 200;

// A desktop with two running applications and the editor in front, so that a dialog built on it
// has another application to give the focus back to. The table tests build a new one per case, as
// the workspace accumulates its list of activations.
struct Fixture {
    Fixture()
    {
        workspace.setCurrentProcessIdentifier(plimPid);
        workspace.launch({ plimPid, QStringLiteral("app.plim.Plim"), QStringLiteral("Plim") });
        workspace.launch({ editorPid, QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor") });
        workspace.setFrontmost(editorPid);
    }
    sim::SimWorkspace workspace;
};

// Sends a press without its release; autoRepeat marks it as one generated for a held key.
// sendEvent delivers synchronously, so the widget has handled the event when the call returns.
void press(QWidget& widget, int key, bool autoRepeat = false)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(&widget, &down);
}

void release(QWidget& widget, int key)
{
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &up);
}

// A whole key stroke, as a user types it.
void stroke(QWidget& widget, int key)
{
    press(widget, key);
    release(widget, key);
}

// Each way out of the dialog, taken by the user once the dialog runs; a second way taken after
// the first changes nothing.
TEST(UpdateReadyDialogTest, AnswersWhetherTheUserChoseToRestartAndOnlyTheFirstChoiceCounts)
{
    struct Case {
        const char* name;
        std::function<void(UpdateReadyDialog&)> act;
        bool restart;
    };
    const Case cases[] = {
        { "Return", [](UpdateReadyDialog& d) { stroke(*d.view().restartButton(), Qt::Key_Return); }, true },
        { "Enter on the close button", [](UpdateReadyDialog& d) { stroke(*d.view().closeButton(), Qt::Key_Enter); },
            true },
        { "Update & restart", [](UpdateReadyDialog& d) { d.view().restartButton()->click(); }, true },
        { "Escape", [](UpdateReadyDialog& d) { press(d.panel(), Qt::Key_Escape); }, false },
        { "close button", [](UpdateReadyDialog& d) { d.view().closeButton()->click(); }, false },
        { "window closed", [](UpdateReadyDialog& d) { d.panel().close(); }, false },
        { "close, then Update & restart",
            [](UpdateReadyDialog& d) {
                d.view().closeButton()->click();
                d.view().restartButton()->click();
            },
            false },
    };
    for (const Case& c : cases) {
        Fixture f;
        UpdateReadyDialog dialog(QStringLiteral("0.2.0"), std::nullopt, f.workspace);
        // Set before runModal, which does not return until the dialog is answered; an action set
        // afterwards would come too late.
        dialog.onShown = [&] { c.act(dialog); };
        EXPECT_EQ(dialog.runModal(), c.restart) << c.name;
        EXPECT_FALSE(dialog.panel().isVisible()) << c.name;
        // The editor the user was in comes back after "later", not before a restart.
        const auto activations = f.workspace.activations();
        ASSERT_FALSE(activations.empty()) << c.name;
        EXPECT_EQ(activations.front(), plimPid) << c.name;
        // Escape answers false, so the list starts with 100 and must end with 200; Return answers
        // true, and the list must end with 100.
        EXPECT_EQ(activations.back(), c.restart ? plimPid : editorPid) << c.name;
    }
}

// The dialog comes up by itself and takes the focus: a Return that did not begin on it, or that
// is held and repeats, chooses nothing. Only the close button ends these runs.
TEST(UpdateReadyDialogTest, OnlyAWholeReturnStrokeMadeOnTheDialogRestarts)
{
    struct Case {
        const char* name;
        std::function<void(QWidget&)> keys;
    };
    const Case cases[] = {
        { "pressed, not yet released", [](QWidget& w) { press(w, Qt::Key_Return); } },
        { "released, pressed before the dialog came", [](QWidget& w) { release(w, Qt::Key_Return); } },
        { "held down and repeating, then released",
            [](QWidget& w) {
                // One press, two repeats and a release: the release alone would look like the end
                // of a stroke, so the repeats in between have to spoil it.
                press(w, Qt::Key_Return);
                press(w, Qt::Key_Return, true);
                press(w, Qt::Key_Return, true);
                release(w, Qt::Key_Return);
            } },
        { "repeats of a key held since before", [](QWidget& w) {
             press(w, Qt::Key_Return, true);
             release(w, Qt::Key_Return);
         } },
        { "a second press without a release between", [](QWidget& w) {
             // Neither press is marked as a repeat here, so the flag cannot give the hold away;
             // the missing release between them has to.
             press(w, Qt::Key_Return);
             press(w, Qt::Key_Return);
             release(w, Qt::Key_Return);
         } },
    };
    for (const Case& c : cases) {
        Fixture f;
        UpdateReadyDialog dialog(QStringLiteral("0.2.0"), std::nullopt, f.workspace);
        bool stillRunning = false;
        dialog.onShown = [&] {
            c.keys(*dialog.view().restartButton());
            // Read before the click on the close button, since that click makes runModal return
            // false in either case: the flag shows that the keys themselves had not ended the run.
            stillRunning = dialog.panel().isVisible();
            dialog.view().closeButton()->click();
        };
        EXPECT_FALSE(dialog.runModal()) << c.name;
        EXPECT_TRUE(stillRunning) << c.name;
    }
}

TEST(UpdateReadyDialogTest, NothingIsBroughtBackWhenPlimItselfWasInFront)
{
    Fixture f;
    f.workspace.setFrontmost(plimPid);
    UpdateReadyDialog dialog(QStringLiteral("0.2.0"), std::nullopt, f.workspace);
    dialog.onShown = [&] { dialog.view().closeButton()->click(); };
    EXPECT_FALSE(dialog.runModal());
    // Holds for an empty list too: the rule is that no other application is activated, not that
    // Plim is.
    for (const ProcessId pid : f.workspace.activations()) {
        EXPECT_EQ(pid, plimPid);
    }
}

TEST(UpdateReadyDialogTest, OffersTheReleaseNotesOnlyWhenThereAreSomeAndOpensThemWithoutClosing)
{
    Fixture f;
    UpdateReadyDialog without(QStringLiteral("0.2.0"), std::nullopt, f.workspace);
    // Without an address the button is null rather than hidden, so callers have to test the
    // pointer before using it.
    EXPECT_EQ(without.view().releaseNotesButton(), nullptr);
    EXPECT_EQ(without.view().width(), UpdateReadyView::cardWidth);

    const QUrl notes(QStringLiteral("https://example.org/notes/0.2.0"));
    UpdateReadyDialog with(QStringLiteral("0.2.0"), notes, f.workspace);
    ASSERT_NE(with.view().releaseNotesButton(), nullptr);
    EXPECT_EQ(with.view().width(), UpdateReadyView::cardWidth);
    with.onShown = [&] {
        with.view().releaseNotesButton()->click();
        // Checked inside the run, right after the click, as the panel is hidden by the time
        // runModal returns.
        EXPECT_TRUE(with.panel().isVisible());
        with.view().closeButton()->click();
    };
    EXPECT_FALSE(with.runModal());
    EXPECT_EQ(f.workspace.openedURLs(), std::vector<QUrl> { notes });
}

TEST(UpdateReadyDialogTest, NamesItsControlsForScreenReaders)
{
    Fixture f;
    UpdateReadyDialog dialog(QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://example.org/n")), f.workspace);
    EXPECT_EQ(dialog.panel().accessibleName(), QStringLiteral("Update Available"));
    EXPECT_EQ(dialog.view().closeButton()->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(dialog.view().restartButton()->text(), QStringLiteral("Update & restart"));
    EXPECT_EQ(dialog.view().restartButton()->accessibleName(), QStringLiteral("Update & restart"));
    EXPECT_TRUE(dialog.view().restartButton()->isDefault());
}

} // namespace
} // namespace plim
