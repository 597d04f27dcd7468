#include "app/support/StartupFixture.h"

#include "app/foundation/AppSettings.h"
#include "app/foundation/CarbonModifiers.h"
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

INSTANTIATE_TEST_SUITE_P(Table, AboutVersionLabelTest,
    testing::Values(VersionCase { "both", u"0.1.0"_s, u"1bd04e5"_s, u"Version 0.1.0 (1bd04e5)"_s },
        VersionCase { "no_build", u"2.1"_s, QString(), u"Version 2.1 (?)"_s },
        VersionCase { "nothing", QString(), QString(), u"Version ? (?)"_s }),
    [](const testing::TestParamInfo<VersionCase>& info) { return info.param.name; });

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
    sim::SimPlatform desktop; // a US keyboard layout
    const LoginCase& c = GetParam();
    EXPECT_EQ(AboutPane::loginDetail(c.status, c.error, c.shortcuts, desktop.hotKeys()), c.expected);
}

const QString waits = u"Plim waits in the menu bar until you hold the aim key or press "_s;

INSTANTIATE_TEST_SUITE_P(Table, AboutLoginDetailTest,
    testing::Values(LoginCase { "fresh_settings_name_the_default_history_shortcut", LoginItemStatus::notRegistered,
                        std::nullopt, {}, waits + u"Super+Shift+V."_s },
        LoginCase { "a_stored_shortcut_names_its_keys_in_order", LoginItemStatus::enabled, std::nullopt,
            { { HotkeyAction::showHistory, KeyCombo { 11, CarbonModifier::control | CarbonModifier::option | CarbonModifier::command } } },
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
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray text = "Qt \xe2\x80\x94 LGPL-3.0\r\n\n  SQLite: public domain\n";
    EXPECT_EQ(AcknowledgementsSheet::readText(write(u"good.txt"_s, text)), QString::fromUtf8(text));
    EXPECT_EQ(AcknowledgementsSheet::readText(write(u"latin1.txt"_s, "Caf\xe9 licence")),
        AcknowledgementsSheet::missingText);
    EXPECT_EQ(AcknowledgementsSheet::readText(folder.filePath(u"absent.txt"_s)), AcknowledgementsSheet::missingText);

    // The copy carried in the program names what it links, each with its licence.
    const QString& shipped = AcknowledgementsSheet::text();
    for (const QString& component : { u"Qt 6"_s, u"SQLite"_s, u"Tesseract"_s, u"Leptonica"_s, u"libxcb"_s,
             u"AT-SPI"_s, u"GLib"_s, u"D-Bus"_s, u"ICU"_s, u"nlohmann/json"_s, u"LGPL-3.0"_s, u"Apache License 2.0"_s }) {
        EXPECT_TRUE(shipped.contains(component)) << component.toStdString();
    }
    EXPECT_EQ(&AcknowledgementsSheet::text(), &shipped) << "read once for the process";
}

// --- the page --------------------------------------------------------------------------------

// The page's controls as the accessibility bus shows them: the widget whose interface has this
// name and role.
template <typename Widget> Widget* control(QWidget* root, const QString& name, QAccessible::Role role)
{
    for (Widget* widget : root->findChildren<Widget*>()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        if (accessible && accessible->text(QAccessible::Name) == name && accessible->role() == role) {
            return widget;
        }
    }
    return nullptr;
}

class AboutPaneTest : public testing::Test {
protected:
    // The program to start at login is an executable that exists: this test program.
    explicit AboutPaneTest(QString programPath = QCoreApplication::applicationFilePath())
    {
        environment = std::make_unique<AppEnvironment>(fixture.sim->platform(), fixture.effects->environment(),
            *fixture.switches,
            AppEnvironment::Options { std::move(programPath), std::make_unique<test::FakeTextRecognizer>(fixture.ocrRequests) });
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, [this] { ++gettingStarted; });
    }
    ~AboutPaneTest() override
    {
        window.reset();
        environment->shutdown();
    }

    AboutPane* pane() { return dynamic_cast<AboutPane*>(window->view()->pane()); }
    KitSwitch* loginSwitch() { return control<KitSwitch>(pane(), u"Open at login"_s, QAccessible::CheckBox); }
    QString entryPath() const { return fixture.root.configHome() + u"/autostart/app.plim.mac.desktop"_s; }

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
    EXPECT_FALSE(loginSwitch()->isOn());
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(), waits + u"Super+Shift+V."_s);

    loginSwitch()->click();
    EXPECT_TRUE(QFile::exists(entryPath()));
    EXPECT_TRUE(loginSwitch()->isOn());

    // Removed in the desktop's own settings: the switch follows as soon as the window is active.
    QFile::remove(entryPath());
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window.get(), &activate);
    EXPECT_FALSE(loginSwitch()->isOn());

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
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    window->open(SettingsTab::about);
    loginSwitch()->click();
    EXPECT_FALSE(loginSwitch()->isOn());
    const QString failed = pane()->loginRow()->detailLabel()->text();
    EXPECT_TRUE(failed.startsWith(u"Couldn't turn this on: Couldn't write the autostart entry"_s)) << failed.toStdString();

    // Left and shown again: still there.
    window->open(SettingsTab::privacy);
    window->open(SettingsTab::about);
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(), failed);

    // The next change clears it.
    blocker.remove();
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
    EXPECT_EQ(gettingStarted, 1);

    control<PaperButton>(pane(), u"Open"_s, QAccessible::Button)->click();
    EXPECT_EQ(fixture.sim->workspace().openedURLs(), std::vector<QUrl> { QUrl(SettingsModel::privacyPolicyURL) });

    EXPECT_TRUE(pane()->schemaLabel()->isVisibleTo(pane()));
    EXPECT_EQ(pane()->schemaLabel()->text(), u"Database schema v"_s + QString::number(Schema::currentVersion));
    EXPECT_EQ(pane()->header()->versionLabel()->text(),
        AboutPane::versionLabel(QCoreApplication::applicationVersion(), AboutPane::buildIdentifier()));

    // No update controller handed in: neither an update button nor an update row.
    EXPECT_FALSE(pane()->updateButtonArea()->isVisibleTo(pane()));
    EXPECT_FALSE(pane()->updateRowArea()->isVisibleTo(pane()));
    EXPECT_EQ(control<PaperButton>(pane(), u"Check for Updates\u2026"_s, QAccessible::Button), nullptr);
}

TEST_F(AboutPaneTest, TheAcknowledgementsSheetShowsTheShippedTextAndReturnClosesIt)
{
    window->open(SettingsTab::about);
    control<PaperButton>(pane(), u"Show"_s, QAccessible::Button)->click();
    ASSERT_TRUE(pane()->showsAcknowledgements());
    AcknowledgementsSheet* sheet = pane()->acknowledgementsSheet();
    EXPECT_EQ(sheet->textArea()->toPlainText(), AcknowledgementsSheet::text());
    EXPECT_NE(sheet->textArea()->toPlainText(), AcknowledgementsSheet::missingText);
    EXPECT_TRUE(sheet->textArea()->isReadOnly());

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sheet, &press);
    EXPECT_FALSE(pane()->showsAcknowledgements());
}

TEST_F(AboutPaneTest, TheLogoRisesIntoPlaceOnceOrStandsStillWithLessMotion)
{
    window->open(SettingsTab::about);
    window->show();
    AboutHeaderCard* header = pane()->header();
    EXPECT_DOUBLE_EQ(header->logoDrop(), AboutHeaderCard::restingDrop);
    fixture.advance(0.05);
    EXPECT_DOUBLE_EQ(header->logoDrop(), AboutHeaderCard::restingDrop) << "waits before it rises";
    fixture.advance(0.2);
    EXPECT_LT(header->logoDrop(), AboutHeaderCard::restingDrop);
    fixture.advance(3);
    EXPECT_DOUBLE_EQ(header->logoDrop(), 0);

    window->close();
    fixture.sim->workspace().setReduceMotion(true);
    window->open(SettingsTab::privacy);
    window->open(SettingsTab::about);
    window->show();
    EXPECT_DOUBLE_EQ(pane()->header()->logoDrop(), 0);
    EXPECT_FALSE(pane()->header()->plimmed());
}

// A build whose program cannot be found: turning it on fails and says why.
class AboutPaneWithoutProgramTest : public AboutPaneTest {
protected:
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
    EXPECT_EQ(pane()->loginRow()->detailLabel()->text(),
        u"Couldn't turn this on: The program to start at login was not found at /nonexistent/plim."_s);
    EXPECT_FALSE(QFile::exists(entryPath()));
}

} // namespace
} // namespace plim
