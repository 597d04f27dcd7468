/*
 * Checks what the privacy page of the settings window tells the user, by running the program's
 * environment against a simulated platform and reading the page's labels and buttons. A test sets
 * the simulated state (permissions, update feed), opens the window on the privacy tab, and then
 * reads texts and accessible names or clicks a button. What the buttons did is read back from the
 * simulated workspace, or from a callback put on the window's model. The environment has to be
 * started before the window is built on it, and the window has to go before the environment is
 * shut down.
 */
#include "app/support/StartupFixture.h"

#include "app/kit/KitLabel.h"
#include "app/kit/PaperButton.h"
#include "app/kit/StatusPill.h"
#include "app/settings/PrivacyPane.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "platform/sim/SimUpdater.h"

#include <QAccessible>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

class PrivacyPaneTest : public testing::Test {
protected:
    // The window is built on a reference to the environment, so the environment is created and
    // started first. No tab is opened here: a test can set the simulated state before its first
    // opening.
    PrivacyPaneTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
    }
    // Ends the window while the environment it refers to is still running. Left to the members'
    // own destruction, the window would still be there when shutdown() runs.
    ~PrivacyPaneTest() override
    {
        window.reset();
        environment->shutdown();
    }

    // Null when the page shown is not the privacy page. It is asked for at each use, so no pointer
    // is carried over a close and a new opening.
    PrivacyPane* pane() { return dynamic_cast<PrivacyPane*>(window->view()->pane()); }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(PrivacyPaneTest, CardsShowTheLiveStateReadAgainAtEachOpening)
{
    fixture.sim->permissions().setTrusted(false);
    window->open(SettingsTab::privacy);
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->pill(Permission::accessibility)->text(), u"Off \u2014 Plim can't aim"_s);
    EXPECT_EQ(pane()->card(Permission::accessibility)->accessibleName(), u"Accessibility, required, off"_s);
    EXPECT_FALSE(pane()->setUpButton(Permission::accessibility)->isHidden());
    std::vector<Permission> guided;
    // Puts the test's own function in place of the guide, so a click on the set-up button is
    // recorded as the permission it asks for.
    window->model().openPermissionGuide = [&](Permission permission) { guided.push_back(permission); };
    pane()->setUpButton(Permission::accessibility)->click();
    EXPECT_EQ(guided, std::vector<Permission> { Permission::accessibility });

    // Granted in the desktop's settings meanwhile: the next opening shows it.
    fixture.sim->permissions().setTrusted(true);
    // The new state is read after a close and a second opening, which is all this test asks of the
    // page.
    window->close();
    window->open(SettingsTab::privacy);
    EXPECT_EQ(pane()->pill(Permission::accessibility)->text(), u"Allowed"_s);
    EXPECT_TRUE(pane()->setUpButton(Permission::accessibility)->isHidden());
    EXPECT_EQ(pane()->card(Permission::accessibility)->accessibleName(), u"Accessibility, required, allowed"_s);
}

TEST_F(PrivacyPaneTest, TheWordsSayOnlyWhatHoldsHere)
{
    const QString withCopy = PrivacyPane::accessibilityExplanation(true);
    const QString without = PrivacyPane::accessibilityExplanation(false);
    EXPECT_TRUE(withCopy.contains(u"ask an app that shares nothing to copy (Ctrl+C)"_s)) << withCopy.toStdString();
    EXPECT_FALSE(without.contains(u"ask an app"_s));
    // Every key press reaches the program here; it must not claim to hear only its own keys.
    EXPECT_TRUE(without.endsWith(u"Plim sees the keys you press only to notice its own, and never logs or stores them."_s));
    window->open(SettingsTab::privacy);
    // The page is already open when the setting changes, so its label has to change without a new
    // opening.
    environment->settings().setAskAppToCopy(false);
    EXPECT_EQ(pane()->explanation(Permission::accessibility)->text(), without);
    pane()->revealButton()->click();
    // One reveal request is expected, holding one path: the program's root folder. A second click
    // or a second path would make the lists differ.
    EXPECT_EQ(fixture.sim->workspace().revealedFiles(), (std::vector<std::vector<QString>> { { environment->paths().root } }));
}

TEST_F(PrivacyPaneTest, ThePrivacyPolicyButtonOpensThePageItNames)
{
    window->open(SettingsTab::privacy);
    PaperButton* policy = pane()->privacyPolicyButton();
    EXPECT_EQ(policy->toolTip(), SettingsModel::privacyPolicyURL);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(policy)->text(QAccessible::Name), u"Privacy Policy"_s);
    policy->click();
    EXPECT_EQ(fixture.sim->workspace().openedURLs(), std::vector<QUrl> { QUrl(SettingsModel::privacyPolicyURL) });
}

// The one connection the program makes is told only while it is made: the note follows the
// update controller's state and its automatic-install setting.
TEST_F(PrivacyPaneTest, TheUpdateNoteNamesTheFeedsHostWhileUpdatesAreConfigured)
{
    // The two feeds differ only in their scheme: the https one counts as configured and shows the
    // note, the http one does not and keeps it hidden.
    struct Case {
        const char* feed;
        bool configured;
    };
    for (const Case& c : { Case { "https://updates.example.org/plim/feed.json", true },
             Case { "http://updates.example.org/plim/feed.json", false } }) {
        // Both objects live for one round of the loop, so the model must let go of the controller
        // before the round ends.
        sim::SimUpdater updater(fixture.sim->scheduler());
        UpdateController updates(fixture.sim->scheduler(), { QString::fromLatin1(c.feed), &updater, {}, nullptr });
        window->open(SettingsTab::privacy);
        EXPECT_FALSE(pane()->updateNoteLabel()->isVisibleTo(pane())) << c.feed << ": no controller yet";

        // The controller is handed over before it starts, so the note has to follow the state it
        // reaches afterwards, not just the one it had when set.
        window->model().setUpdates(&updates);
        updates.start();
        fixture.advance(0.01);
        KitLabel* note = pane()->updateNoteLabel();
        EXPECT_EQ(note->isVisibleTo(pane()), c.configured) << c.feed;
        if (c.configured) {
            const QString automatic = PrivacyPane::updateNote(true, u"updates.example.org"_s);
            EXPECT_EQ(automatic,
                u"Plim connects to one server, updates.example.org, to check for updates at launch and every 6 hours. "
                "Updates download automatically and install when Plim quits; you can turn that off in About."_s);
            EXPECT_TRUE(note->text().contains(u"<b>updates.example.org</b>"_s)) << note->text().toStdString();
            // Read as plain words, as a screen reader reads it.
            EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->text(QAccessible::Name), automatic);

            // Switched off in About: the second sentence changes at once.
            updates.setInstallsAutomatically(false);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(note)->text(QAccessible::Name),
                PrivacyPane::updateNote(false, u"updates.example.org"_s));
            // The host plays no part in this closing sentence, so any short text does for it.
            EXPECT_TRUE(PrivacyPane::updateNote(false, u"h"_s)
                            .endsWith(u"Automatic installs are off: Plim tells you about an update and installs it "
                                      "only when you choose."_s));
        }
        // Takes the controller away before it is destroyed at the end of the round, and checks
        // that the note goes with it. The next round then starts with no controller, as its first
        // check expects.
        window->model().setUpdates(nullptr);
        EXPECT_FALSE(pane()->updateNoteLabel()->isVisibleTo(pane())) << c.feed;
    }
}

} // namespace
} // namespace plim
