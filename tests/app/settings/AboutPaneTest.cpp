/*
 * Checks the About page of the settings window, from the wording of its labels to what its
 * controls do. The wording tests call static functions with values, while the page tests run a
 * whole environment on a simulated desktop and find controls by accessible name and role.
 * AboutPaneTest owns the environment and window; AboutPaneUpdatesTest adds an update controller
 * over a simulated updater, and two small fixtures change the feed or the program path. Time
 * passes through fixture.advance, so a change that travels through the simulated scheduler shows
 * after a step. Windows are torn down before the objects they refer to.
 */
#include "app/support/StartupFixture.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/ModifierMask.h"
#include "app/foundation/PlimLogoView.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/AboutHeaderCard.h"
#include "app/settings/AboutPane.h"
#include "app/settings/AcknowledgementsSheet.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "platform/sim/SimUpdater.h"
#include "storage/Schema.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// --- the words -------------------------------------------------------------------------------

struct VersionCase {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    std::string name;
    QString shortVersion;
    QString build;
    QString expected;
};

class AboutVersionLabelTest : public testing::TestWithParam<VersionCase> { };

TEST_P(AboutVersionLabelTest, NamesVersionAndBuildWithAQuestionMarkForWhatIsMissing)
{
    EXPECT_EQ(AboutPane::versionLabel(GetParam().shortVersion, GetParam().build), GetParam().expected);
}

// Each part is replaced by a question mark on its own: a version without a build gives "Version
// 2.1 (?)". A null string counts as missing.
INSTANTIATE_TEST_SUITE_P(Table, AboutVersionLabelTest,
    testing::Values(VersionCase { "both", u"0.1.0"_s, u"1bd04e5"_s, u"Version 0.1.0 (1bd04e5)"_s },
        VersionCase { "no_build", u"2.1"_s, QString(), u"Version 2.1 (?)"_s },
        VersionCase { "nothing", QString(), QString(), u"Version ? (?)"_s }),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

// An empty shortcuts map stands for settings where nothing was stored, and the default shortcut is
// then named.
struct LoginCase {
    std::string name;
    LoginItemStatus status;
    std::optional<QString> error;
    std::map<HotkeyAction, KeyCombo> shortcuts;
    QString expected;
};

class AboutLoginDetailTest : public testing::TestWithParam<LoginCase> { };

TEST_P(AboutLoginDetailTest, SaysWhatTheLoginItemWaitsFor)
{
    // Its hot keys supply the keyboard layout that turns a stored key code into a letter, so code
    // 11 reads as B in the table below.
    sim::SimPlatform desktop; // a US keyboard layout
    const LoginCase& c = GetParam();
    EXPECT_EQ(AboutPane::loginDetail(c.status, c.error, c.shortcuts, desktop.hotKeys()), c.expected);
}

// Shared by the table and the page tests, which append the shortcut and a full stop.
const QString waits = u"Plim waits in the panel's status area until you hold the aim key or press "_s;

// The cases fix an order of precedence: a needed approval hides an error, and an error hides the
// waiting text. Modifiers are written in a fixed order, so super, alt and control with key 11 give
// "Super+Alt+Ctrl+B".
INSTANTIATE_TEST_SUITE_P(Table, AboutLoginDetailTest,
    testing::Values(LoginCase { "fresh_settings_name_the_default_history_shortcut", LoginItemStatus::notRegistered,
                        std::nullopt, {}, waits + u"Super+Shift+V."_s },
        LoginCase { "a_stored_shortcut_names_its_keys_in_order", LoginItemStatus::enabled, std::nullopt,
            { { HotkeyAction::showHistory, KeyCombo { 11, ModifierMask::super | ModifierMask::alt | ModifierMask::control } } },
            waits + u"Super+Alt+Ctrl+B."_s },
        LoginCase { "an_error_is_shown_until_the_next_change", LoginItemStatus::notRegistered, u"disk full"_s, {},
            u"Couldn't turn this on: disk full"_s },
        LoginCase { "approval_wins_over_an_error", LoginItemStatus::requiresApproval, u"disk full"_s, {},
            u"Allow Plim in Settings \u203a General \u203a Login Items."_s }),
    [](const testing::TestParamInfo<LoginCase>& info) { return info.param.name; });

TEST(AcknowledgementsTextTest, ShowsTheFileUnchangedOrSaysItIsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Returns the path of the file it wrote. The QFile closes when the lambda ends, so the bytes
    // are flushed before readText opens the file.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // A multi-byte dash, a CRLF, a blank line and leading spaces, all of which must come through
    // untouched.
    const QByteArray text = "Qt \xe2\x80\x94 LGPL-3.0\r\n\n  SQLite: public domain\n";
    EXPECT_EQ(AcknowledgementsSheet::readText(write(u"good.txt"_s, text)), QString::fromUtf8(text));
    // A lone 0xE9 followed by a space is not valid UTF-8. Such a file is treated like an absent
    // one instead of being shown with replacement characters.
    EXPECT_EQ(AcknowledgementsSheet::readText(write(u"latin1.txt"_s, "Caf\xe9 licence")),
        AcknowledgementsSheet::missingText);
    EXPECT_EQ(AcknowledgementsSheet::readText(folder.filePath(u"absent.txt"_s)), AcknowledgementsSheet::missingText);

    // The copy carried in the program names what it links, each with its licence.
    const QString& shipped = AcknowledgementsSheet::text();
    for (const QString& component : { u"Qt 6"_s, u"SQLite"_s, u"Tesseract"_s, u"Leptonica"_s, u"libxcb"_s,
             u"AT-SPI"_s, u"GLib"_s, u"D-Bus"_s, u"ICU"_s, u"nlohmann/json"_s, u"LGPL-3.0"_s, u"Apache License 2.0"_s }) {
        EXPECT_TRUE(shipped.contains(component)) << component.toStdString();
    }
    // Compares addresses, not contents: both calls must return a reference to the same string.
    EXPECT_EQ(&AcknowledgementsSheet::text(), &shipped) << "read once for the process";
}

// --- the page --------------------------------------------------------------------------------

// The page's controls as the accessibility bus shows them: the widget whose interface has this
// name and role.
template <typename Widget> Widget* control(QWidget* root, const QString& name, QAccessible::Role role)
{
    // Searches all descendants and returns the first match, or null if there is none. Hidden
    // widgets are found too, so a test that cares about visibility has to ask for it separately.
    // The root must not be null.
    for (Widget* widget : root->findChildren<Widget*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && accessible->text(QAccessible::Name) == name && accessible->role() == role) {
            return widget;
        }
    }
    return nullptr;
}

// Members are declared in the order they depend on each other: the environment uses the fixture,
// and the window uses the environment. Destruction runs the other way round.
class AboutPaneTest : public testing::Test {
protected:
    // The program to start at login is an executable that exists: this test program.
    explicit AboutPaneTest(QString programPath = QCoreApplication::applicationFilePath())
    {
        environment = std::make_unique<AppEnvironment>(fixture.sim->platform(), fixture.effects->environment(),
            *fixture.switches,
            AppEnvironment::Options { std::move(programPath), std::make_unique<test::FakeTextRecognizer>(fixture.ocrRequests) });
        environment->start();
        // The callback stands in for opening Getting Started and just counts the requests.
        window = std::make_unique<SettingsWindow>(*environment, [this] { ++gettingStarted; });
    }
    ~AboutPaneTest() override
    {
        // The window was built on a reference to the environment, so it has to go before the
        // environment shuts down.
        window.reset();
        environment->shutdown();
    }

    // Null when the window shows another tab's page. Tests call it again after changing tabs
    // instead of keeping the pointer.
    AboutPane* pane() { return dynamic_cast<AboutPane*>(window->view()->pane()); }
    KitSwitch* loginSwitch() { return control<KitSwitch>(pane(), u"Open at login"_s, QAccessible::CheckBox); }
    // Lies under the fixture's own configuration folder, so the real user's autostart entries are
    // not touched.
    QString entryPath() const { return fixture.root.configHome() + u"/autostart/app.plim.Plim.desktop"_s; }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
    int gettingStarted = 0;
};

TEST_F(AboutPaneTest, OpenAtLoginWritesAndRemovesTheAutostartEntry)
{
    window->open(SettingsTab::about);
    ASSERT_NE(pane(), nullptr);
    ASSERT_NE(loginSwitch(), nullptr);
    // With no entry on disk the switch starts off, and the text below it is the waiting text with
    // the default shortcut.
    EXPECT_FALSE(loginSwitch()->isOn());
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(), waits + u"Super+Shift+V."_s);

    loginSwitch()->click();
    EXPECT_TRUE(QFile::exists(entryPath()));
    EXPECT_TRUE(loginSwitch()->isOn());

    // Removed in the desktop's own settings: the switch follows as soon as the window is active.
    QFile::remove(entryPath());
    // The event is sent straight to the window, so the test needs no real focus change. sendEvent
    // returns after delivery, and the switch can be checked on the next line.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_FALSE(loginSwitch()->isOn());

    // The first click writes the entry again after its outside removal, and the second removes it,
    // this time through the page.
    loginSwitch()->click();
    loginSwitch()->click();
    EXPECT_FALSE(QFile::exists(entryPath()));
    EXPECT_FALSE(loginSwitch()->isOn());
    EXPECT_FALSE(environment->settings().launchAtLoginError());
}

TEST_F(AboutPaneTest, AFailedChangeStaysUnderTheSwitchUntilTheNextOne)
{
    // Something that is not a folder stands where the entries go.
    QFile blocker(fixture.root.configHome() + u"/autostart"_s);
    // An empty regular file named "autostart" makes it impossible to create the entry inside a
    // folder of that name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->open(SettingsTab::about);
    loginSwitch()->click();
    // The switch shows the actual state and not the request, so it is off again after the failed
    // write.
    EXPECT_FALSE(loginSwitch()->isOn());
    const QString failed = pane()->loginRow()->detailLabel()->text();
    // Only the start of the message is fixed here. The full text is kept in failed, to be compared
    // after the tab changes.
    EXPECT_TRUE(failed.startsWith(u"Couldn't turn this on: Couldn't write the autostart entry"_s)) << failed.toStdString();

    // Left and shown again: still there.
    window->open(SettingsTab::privacy);
    window->open(SettingsTab::about);
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(), failed);

    // The next change clears it.
    blocker.remove();
    // The same click succeeds once the blocking file is gone, and the waiting text takes the
    // error's place.
    loginSwitch()->click();
    EXPECT_TRUE(loginSwitch()->isOn());
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(), waits + u"Super+Shift+V."_s);
}

TEST_F(AboutPaneTest, ButtonsReachTheirRoutesAndTheFootnoteNamesTheSchema)
{
    window->open(SettingsTab::about);
    PaperButton* started = control<PaperButton>(pane(), u"Getting Started"_s, QAccessible::Button);
    ASSERT_NE(started, nullptr);
    started->click();
    // Exactly one call, so a click that reached the route twice would fail as well.
    EXPECT_EQ(gettingStarted, 1);

    control<PaperButton>(pane(), u"Open"_s, QAccessible::Button)->click();
    // The simulated workspace records the address instead of opening a browser.
    EXPECT_EQ(fixture.sim->workspace().openedURLs(), std::vector<QUrl> { QUrl(SettingsModel::privacyPolicyURL) });

    // isVisibleTo asks whether the label would show if the page did, so the answer doesn't depend
    // on the window being on screen.
    EXPECT_TRUE(pane()->schemaLabel()->isVisibleTo(pane()));
    EXPECT_EQ(pane()->schemaLabel()->text(), u"Database schema v"_s + QString::number(Schema::currentVersion));
    EXPECT_EQ(pane()->header()->versionLabel()->text(),
        AboutPane::versionLabel(QCoreApplication::applicationVersion(), AboutPane::buildIdentifier()));

    // No update controller handed in: neither an update button nor an update row.
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));
    EXPECT_FALSE(pane()->updateRowArea()->isVisibleTo(pane()));
    EXPECT_FALSE(pane()->checkForUpdatesButton()->isVisibleTo(pane()));
}

TEST_F(AboutPaneTest, TheAcknowledgementsSheetShowsTheShippedTextAndReturnClosesIt)
{
    window->open(SettingsTab::about);
    control<PaperButton>(pane(), u"Show"_s, QAccessible::Button)->click();
    ASSERT_TRUE(pane()->showsAcknowledgements());
    AcknowledgementsSheet* sheet = pane()->acknowledgementsSheet();
    // A text edit gives back a plain line feed for each paragraph break, so this equality also
    // relies on the shipped text having no CRLF.
    EXPECT_EQ(sheet->textArea()->toPlainText(), AcknowledgementsSheet::text());
    // The comparison above would also pass if both sides held the missing-file message. This line
    // rules that out.
    EXPECT_NE(sheet->textArea()->toPlainText(), AcknowledgementsSheet::missingText);
    EXPECT_TRUE(sheet->textArea()->isReadOnly());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the sheet itself and not to its text area, so it is the sheet's own key handling
    // that is tested.
    QApplication::sendEvent(sheet, &press);
    EXPECT_FALSE(pane()->showsAcknowledgements());
}

TEST_F(AboutPaneTest, TheLogoRisesIntoPlaceOnceOrStandsStillWithLessMotion)
{
    window->open(SettingsTab::about);
    window->show();
    // The drop starts at restingDrop and ends at 0. It is unchanged after 0.05 s, already smaller
    // after 0.25 s in total, and 0 after the further 3 s.
    AboutHeaderCard* header = pane()->header();
    EXPECT_DOUBLE_EQ(header->logoDrop(), AboutHeaderCard::restingDrop);
    fixture.advance(0.05);
    EXPECT_DOUBLE_EQ(header->logoDrop(), AboutHeaderCard::restingDrop) << "waits before it rises";
    fixture.advance(0.2);
    EXPECT_LT(header->logoDrop(), AboutHeaderCard::restingDrop);
    fixture.advance(3);
    EXPECT_DOUBLE_EQ(header->logoDrop(), 0);

    window->close();
    // Set before the page is opened again, as the choice between moving and standing still has to
    // hold from the first look: the drop is 0 with no time advanced.
    fixture.sim->workspace().setReduceMotion(true);
    window->open(SettingsTab::privacy);
    // Going by way of the privacy tab makes this a fresh visit to About. The header is asked for
    // anew below, as the earlier pointer belongs to the previous visit.
    window->open(SettingsTab::about);
    window->show();
    EXPECT_DOUBLE_EQ(pane()->header()->logoDrop(), 0);
    EXPECT_FALSE(pane()->header()->plimmed());
}

// --- the update controller's part ----------------------------------------------------------

TEST(AboutUpdateWordsTest, TheButtonAndTheRowSayWhatTheStateAllows)
{
    using State = UpdateController::State;
    // No title at all means no button, which differs from the idle state, where the button exists
    // even if it can't be used yet.
    EXPECT_EQ(AboutPane::updateButtonTitle(State::notConfigured()), std::nullopt);
    EXPECT_EQ(AboutPane::updateButtonTitle(State::idle()), u"Check for Updates\u2026"_s);
    EXPECT_EQ(AboutPane::updateButtonTitle(State::readyToInstall(u"2.1"_s)), u"Restart to Update to 2.1"_s);
    // The sentence names the host alone, and the two variants differ in what follows a check:
    // installing unasked, or asking first.
    EXPECT_EQ(AboutPane::automaticUpdatesDetail(true, u"updates.example.org"_s),
        u"Plim checks updates.example.org at launch and every 6 hours, downloads new versions in the background "
        "and installs them when Plim quits."_s);
    EXPECT_EQ(AboutPane::automaticUpdatesDetail(false, u"updates.example.org"_s),
        u"Plim still checks updates.example.org at launch and every 6 hours, then asks before downloading and "
        "installing anything."_s);
}

// The page over an update controller on the simulated updater, handed to the window as the menu
// bar hands it. The ready dialog is answered "Close", so a ready update only waits.
class AboutPaneUpdatesTest : public AboutPaneTest {
protected:
    // The feed is a parameter so that a derived fixture can start the same page with another one.
    explicit AboutPaneUpdatesTest(QString feed = u"https://updates.example.org/plim/feed.json"_s)
        : updates(fixture.sim->scheduler(),
            { std::move(feed), &updater,
                [this](const QString& version, const std::optional<QUrl>&) {
                    // Records which versions were offered. Returning false is the "Close" answer,
                    // so nothing is installed until a test clicks the button.
                    presented << version;
                    return false;
                },
                nullptr })
    {
        // The program itself, which a check brings to the front.
        sim::SimWorkspace& workspace = fixture.sim->workspace();
        workspace.launch({ workspace.currentProcessIdentifier(), u"app.plim.Plim"_s, u"Plim"_s });
        window->model().setUpdates(&updates);
    }
    // Runs before the members of this class are destroyed and before the base destructor. The base
    // then resets an already empty pointer, which does nothing.
    ~AboutPaneUpdatesTest() override
    {
        // The window goes first: it holds the controller.
        window.reset();
    }

    void start()
    {
        // The short step afterwards lets work queued on the simulated scheduler run, so the page
        // shows the controller's new state when this returns.
        updates.start();
        fixture.advance(0.01);
    }
    // The shown control of this name, as the bus lists it; none while it is hidden.
    template <typename Widget> Widget* shown(const QString& name, QAccessible::Role role)
    {
        Widget* widget = control<Widget>(pane(), name, role);
        // Null covers both a control that doesn't exist and one that is hidden, so tests can use
        // it to say that nothing is offered.
        return widget != nullptr && widget->isVisibleTo(pane()) ? widget : nullptr;
    }
    PaperButton* button(const QString& name) { return shown<PaperButton>(name, QAccessible::Button); }
    KitSwitch* automaticSwitch() { return shown<KitSwitch>(u"Install updates automatically"_s, QAccessible::CheckBox); }
    // What the bus reads of a control: its state flags.
    static QAccessible::State accessibleState(QWidget* widget)
    {
        return QAccessible::queryAccessibleInterface(widget)->state();
    }

    // Declared before updates, which is given its address. Members are destroyed in reverse, so
    // the updater outlives the controller.
    sim::SimUpdater updater { fixture.sim->scheduler() };
    QStringList presented;
    UpdateController updates;
};

TEST_F(AboutPaneUpdatesTest, TheUpdateButtonFollowsEachStateAndDoesWhatItSays)
{
    window->open(SettingsTab::about);
    ASSERT_NE(pane(), nullptr);
    // Before the start the controller is not configured: no button, no row.
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));
    EXPECT_FALSE(pane()->updateRowArea()->isVisibleTo(pane()));

    // Idle while no check can start: shown, but disabled, and the bus says so.
    start();
    PaperButton* check = button(u"Check for Updates\u2026"_s);
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisibleTo(pane()));
    // The simulated updater has not allowed checks yet. The accessibility state is compared too,
    // so the widget and what the bus reads can't drift apart.
    EXPECT_FALSE(check->isEnabled());
    EXPECT_TRUE(accessibleState(check).disabled);
    EXPECT_EQ(check->paperStyle().prominence, PaperButtonStyle::Prominence::ordinary);
    EXPECT_FALSE(pane()->restartToUpdateButton()->isVisibleTo(pane()));
    EXPECT_TRUE(pane()->updateRowArea()->isVisibleTo(pane()));

    updater.setCanCheckForUpdates(true);
    // The permission reaches the page after a scheduler step, with the same button widget being
    // enabled in place.
    fixture.advance(0.01);
    EXPECT_TRUE(check->isEnabled());
    EXPECT_FALSE(accessibleState(check).disabled);
    // Counted before the click, so activations that happened earlier don't matter and exactly one
    // new one is expected.
    const std::size_t activationsBefore = fixture.sim->workspace().activations().size();
    check->click();
    EXPECT_EQ(updater.userChecks(), 1);
    ASSERT_EQ(fixture.sim->workspace().activations().size(), activationsBefore + 1) << "the program comes in front";
    EXPECT_EQ(fixture.sim->workspace().activations().back(), fixture.sim->workspace().currentProcessIdentifier());

    // An update waits: the prominent restart button names it and installs exactly it.
    updater.reportReady({ u"210"_s, u"2.1"_s, std::nullopt });
    // The report carries a build, "210", and a version, "2.1". The dialog callback and the button
    // title both use the version.
    fixture.advance(0.01);
    EXPECT_EQ(presented, QStringList { u"2.1"_s });
    EXPECT_FALSE(check->isVisibleTo(pane()));
    // Checking and restarting are two separate buttons, and one is hidden while the other shows.
    PaperButton* restart = button(u"Restart to Update to 2.1"_s);
    ASSERT_NE(restart, nullptr);
    EXPECT_TRUE(restart->isVisibleTo(pane()));
    EXPECT_EQ(restart->paperStyle().prominence, PaperButtonStyle::Prominence::prominent);
    // Being ready installs nothing by itself: the list fills at the click, and the count of user
    // checks stays at 1.
    EXPECT_TRUE(updater.installs().isEmpty());
    restart->click();
    EXPECT_EQ(updater.installs(), QStringList { u"2.1"_s });
    EXPECT_EQ(updater.userChecks(), 1);

    // A newer update replaces it: the button follows.
    updater.reportReady({ u"220"_s, u"2.2"_s, std::nullopt });
    // The second report arrives after 2.1 was already chosen, and the title must still move on to
    // 2.2.
    fixture.advance(0.01);
    EXPECT_EQ(pane()->restartToUpdateButton()->text(), u"Restart to Update to 2.2"_s);
}

TEST_F(AboutPaneUpdatesTest, TheKeyboardReachesAndPressesTheUpdateButton)
{
    window->open(SettingsTab::about);
    start();
    updater.setCanCheckForUpdates(true);
    fixture.advance(0.01);
    PaperButton* check = pane()->checkForUpdatesButton();
    EXPECT_TRUE(check->focusPolicy() & Qt::TabFocus);
    // Tab goes from "Getting Started" to the update button next.
    QWidget* next = pane()->header()->gettingStartedButton()->nextInFocusChain();
    // Walks the focus chain, passing over widgets that are hidden, disabled or out of Tab's reach.
    // It stops at the first real Tab stop even if that is the wrong widget, and the comparison
    // below then fails.
    while (next != check && !(next->isVisibleTo(pane()) && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))) {
        next = next->nextInFocusChain();
    }
    EXPECT_EQ(next, check);

    for (const Qt::Key key : { Qt::Key_Space, Qt::Key_Return }) {
        // Taken afresh for each key, so a press and release together must start exactly one check.
        const int before = updater.userChecks();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : u"\r"_s);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Space ? u" "_s : u"\r"_s);
        QApplication::sendEvent(check, &press);
        QApplication::sendEvent(check, &release);
        EXPECT_EQ(updater.userChecks(), before + 1) << "key " << key;
    }
}

TEST_F(AboutPaneUpdatesTest, TheAutomaticInstallRowWritesTheUpdatersSettingAndNamesTheFeedsHost)
{
    window->open(SettingsTab::about);
    start();
    ASSERT_NE(automaticSwitch(), nullptr);
    // Automatic installation is on until changed, and the host in the text comes from the
    // fixture's feed address.
    EXPECT_TRUE(automaticSwitch()->isOn());
    EXPECT_EQ(pane()->automaticUpdatesRow()->detailLabel()->text(),
        AboutPane::automaticUpdatesDetail(true, u"updates.example.org"_s));

    automaticSwitch()->click();
    // The click has to reach the updater's own setting, not just the look of the switch.
    EXPECT_FALSE(updater.automaticallyDownloadsUpdates());
    EXPECT_FALSE(automaticSwitch()->isOn());
    EXPECT_EQ(pane()->automaticUpdatesRow()->detailLabel()->text(),
        AboutPane::automaticUpdatesDetail(false, u"updates.example.org"_s));

    // A store that keeps its value: the switch shows what it kept.
    updater.setAutomaticDownloadsRefuseChanges(true);
    // The switch is off, so this click asks for on. The updater keeps its old value, and both the
    // switch and the controller must go on saying off.
    automaticSwitch()->click();
    EXPECT_FALSE(automaticSwitch()->isOn());
    EXPECT_FALSE(updates.installsAutomatically());
}

TEST_F(AboutPaneUpdatesTest, AControllerHandedInLaterOrTakenAwayIsFollowed)
{
    // Undoes the binding made by the fixture, so the page first opens with no controller, though
    // the controller itself is started.
    window->model().setUpdates(nullptr);
    window->open(SettingsTab::about);
    start();
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));

    // No time is advanced before the checks: binding a running controller updates the open page at
    // once.
    window->model().setUpdates(&updates);
    EXPECT_TRUE(pane()->checkForUpdatesButton()->isVisibleTo(pane()));
    EXPECT_TRUE(pane()->updateRowArea()->isVisibleTo(pane()));

    window->model().setUpdates(nullptr);
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));
    // The controller is still running here, so a ready update reaches it. The page must have
    // stopped listening.
    updater.reportReady({ u"210"_s, u"2.1"_s, std::nullopt });
    fixture.advance(0.01);
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane())) << "an unbound controller changes nothing";
}

// A build without an acceptable feed: started, the controller stays not configured and the page
// offers nothing that would not work.
class AboutPaneWithoutFeedTest : public AboutPaneUpdatesTest {
protected:
    // The feed uses http, where the base fixture's default uses https.
    AboutPaneWithoutFeedTest()
        : AboutPaneUpdatesTest(u"http://updates.example.org/feed.json"_s)
    {
    }
};

TEST_F(AboutPaneWithoutFeedTest, ShowsNeitherButtonNorRow)
{
    window->open(SettingsTab::about);
    start();
    EXPECT_EQ(updates.state(), UpdateController::State::notConfigured());
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));
    EXPECT_FALSE(pane()->updateRowArea()->isVisibleTo(pane()));
    // Looked up as a user of the accessibility bus would, in addition to the hidden areas checked
    // above.
    EXPECT_EQ(button(u"Check for Updates\u2026"_s), nullptr);
    EXPECT_EQ(automaticSwitch(), nullptr);
    // The updater underneath is never started, although start was called on the controller.
    EXPECT_EQ(updater.starts(), 0);
}

// A build whose program cannot be found: turning it on fails and says why.
class AboutPaneWithoutProgramTest : public AboutPaneTest {
protected:
    // The path travels through the base fixture into the environment's options, in place of the
    // running test program.
    AboutPaneWithoutProgramTest()
        : AboutPaneTest(u"/nonexistent/plim"_s)
    {
    }
};

TEST_F(AboutPaneWithoutProgramTest, TurningOnSaysTheProgramWasNotFound)
{
    window->open(SettingsTab::about);
    loginSwitch()->click();
    EXPECT_FALSE(loginSwitch()->isOn());
    // The message names the path that was looked for, and the switch stays off.
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(),
        u"Couldn't turn this on: The program to start at login was not found at /nonexistent/plim."_s);
    // The failure must leave no entry behind, as the desktop would otherwise try to start a
    // missing program at login.
    EXPECT_FALSE(QFile::exists(entryPath()));
}

} // namespace
} // namespace plim
