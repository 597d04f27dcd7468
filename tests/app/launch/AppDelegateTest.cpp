/*
 * Checks how AppDelegate launches, routes hotkeys and quits on a simulated desktop. Each test
 * makes the delegate through makeDelegate(), whose hooks record alerts, terminations and shortcut
 * conflicts in the test object and hand out a RecordingRoutes in place of real controllers. A
 * hotkey comes in either as a simulated press, which needs simulated time to pass before it
 * arrives, or straight through handleHotkey(); the test then compares the recorded calls in order.
 * The test itself holds the routes only weakly, so an expired pointer shows that quitting let them
 * go.
 */
#include "app/support/StartupFixture.h"

#include "app/foundation/KeyCombo.h"
#include "storage/DatabaseConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace plim {
namespace {

using test::StartupFixture;

// The controllers as the router sees them: every call, in order.
class RecordingRoutes final : public HotkeyRoutes {
public:
    void closePopover() override { calls.push_back("closePopover"); }
    void toggleHistoryPanel() override { calls.push_back("toggleHistoryPanel"); }
    // The picture choice shows only in the recorded name. The place is recorded even when it is
    // empty, so a capture without a place still adds an entry to places.
    void capture(Picture picture, std::optional<Point> at) override
    {
        calls.push_back(picture == Picture::with ? "captureWithPicture" : "capture");
        places.push_back(at);
    }
    void captureAndPaste(std::optional<Point> at) override
    {
        calls.push_back("captureAndPaste");
        places.push_back(at);
    }
    void comment() override { calls.push_back("comment"); }
    void anchorRegion(std::optional<Point> at) override
    {
        calls.push_back("anchorRegion");
        places.push_back(at);
    }
    void resetAim() override { calls.push_back("resetAim"); }
    void openSettings(SettingsTab tab) override
    {
        calls.push_back("openSettings:" + settingsTabRawValue(tab).toStdString());
    }

    // Not every call adds a place, so the two lists do not share indexes: after closePopover and
    // capture, the capture is calls[1] but its place is places[0].
    std::vector<std::string> calls;
    // The place each key that acts where the user points was given, in order.
    std::vector<std::optional<Point>> places;
};

class AppDelegateTest : public testing::Test {
protected:
    // Unless a test passes other defaults, the stored settings already say to keep the history, so
    // that question is answered before the launch.
    explicit AppDelegateTest(std::map<QString, DefaultsValue> defaults
        = { { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") } })
        : m_fixture(std::move(defaults))
    {
    }

    // The hooks write into members declared after m_delegate, which are destroyed before it.
    // Dropping the delegate here lets it go while everything its hooks refer to still exists.
    void TearDown() override { m_delegate.reset(); }

    // Builds the delegate without launching it, so a test can look at the state before the launch
    // or prepare the desktop first. The hooks capture this test object, which must therefore
    // outlive the delegate.
    AppDelegate& makeDelegate()
    {
        AppDelegate::Hooks hooks;
        hooks.showCriticalAlert
            = [this](const QString& message, const QString& informative, const QString& button) {
                  m_alerts.push_back({ message, informative, button });
              };
        // Only counts, so the test keeps running after the delegate has asked the program to end
        // and can look at what is left.
        hooks.terminate = [this] { ++m_terminations; };
        // Runs when the launch asks for its controllers. The shared pointer goes to the caller and
        // the test keeps a weak one, because a strong one here would keep the routes alive after
        // quitting and m_routes.expired() could never hold.
        hooks.makeControllers = [this](AppEnvironment& environment) {
            m_environmentSeen = &environment;
            auto routes = std::make_shared<RecordingRoutes>();
            m_routes = routes;
            return routes;
        };
        hooks.showShortcutConflicts
            = [this](const std::vector<HotkeyAction>& actions) { m_conflicts = actions; };
        m_delegate = std::make_unique<AppDelegate>(m_fixture.sim->platform(),
            m_fixture.effects->environment(), m_fixture.options(), std::move(hooks));
        return *m_delegate;
    }

    // Returns a copy, and an empty list when the routes were not made yet or are already gone. An
    // empty result alone does not prove that routes exist and were left alone, which is why the
    // tests of quitting check m_routes as well.
    std::vector<std::string> calls() const
    {
        const auto routes = m_routes.lock();
        return routes ? routes->calls : std::vector<std::string> {};
    }

    std::vector<std::optional<Point>> places() const
    {
        const auto routes = m_routes.lock();
        return routes ? routes->places : std::vector<std::optional<Point>> {};
    }

    // Asks the simulated desktop instead of the delegate, so it shows what is really registered
    // there. The history shortcut stands in for the others in the tests of launching and quitting.
    bool historyShortcutRegistered() const
    {
        const KeyCombo combo = AppSettings::defaultShortcut(HotkeyAction::showHistory);
        return m_fixture.sim->hotKeys().isRegistered(combo.keyCode, combo.modifiers);
    }

    struct Alert {
        QString message;
        QString informative;
        QString button;
    };

    // Declared before m_delegate, so it is built first and destroyed last: the delegate uses the
    // platform and the effects this fixture owns.
    StartupFixture m_fixture;
    std::unique_ptr<AppDelegate> m_delegate;
    std::vector<Alert> m_alerts;
    int m_terminations = 0;
    // Stays null until the makeControllers hook runs, which lets the storage tests prove that a
    // failed launch never got that far.
    AppEnvironment* m_environmentSeen = nullptr;
    std::weak_ptr<RecordingRoutes> m_routes;
    std::vector<HotkeyAction> m_conflicts;
};

TEST_F(AppDelegateTest, LaunchingBuildsStartsAndRegisters)
{
    AppDelegate& delegate = makeDelegate();
    // There is no environment before the launch; making the delegate alone must not build one.
    EXPECT_EQ(delegate.environment(), nullptr);
    delegate.applicationDidFinishLaunching();

    ASSERT_NE(delegate.environment(), nullptr);
    // The controllers must be made for the same environment the delegate hands out, not for a
    // second one.
    EXPECT_EQ(m_environmentSeen, delegate.environment());
    EXPECT_TRUE(delegate.environment()->isStarted());
    EXPECT_TRUE(delegate.environment()->monitor().isRunning());
    EXPECT_TRUE(historyShortcutRegistered());
    EXPECT_TRUE(m_alerts.empty());
    EXPECT_TRUE(m_conflicts.empty());

    // A press of the registered shortcut travels through the hot-key manager to the router.
    const KeyCombo combo = AppSettings::defaultShortcut(HotkeyAction::showHistory);
    ASSERT_TRUE(m_fixture.sim->hotKeys().press(combo.keyCode, combo.modifiers));
    // The press is not delivered at once. Simulated time has to move on before the routes hear of
    // it.
    m_fixture.advance(0.1);
    EXPECT_EQ(calls(), (std::vector<std::string> { "closePopover", "toggleHistoryPanel" }));
}

TEST_F(AppDelegateTest, AShortcutTakenElsewhereIsReportedAndTheLaunchGoesOn)
{
    const KeyCombo combo = AppSettings::defaultShortcut(HotkeyAction::contextCopy);
    // Taken before the launch, since that is when the delegate registers its shortcuts and can run
    // into the conflict.
    m_fixture.sim->hotKeys().holdForeign(combo.keyCode, combo.modifiers);
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    // Exactly the one taken shortcut is reported; the history shortcut is still registered and the
    // monitor still runs.
    EXPECT_EQ(m_conflicts, std::vector<HotkeyAction> { HotkeyAction::contextCopy });
    EXPECT_TRUE(historyShortcutRegistered());
    EXPECT_TRUE(delegate.environment()->monitor().isRunning());
}

// A busy program gets to a press late: the copy shortcut acts where the pointer was when the key
// went down, handed on in the screen space, and a key routed without a place acts at the pointer
// now.
TEST_F(AppDelegateTest, APressTakesWhereThePointerWasToItsRoute)
{
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    const KeyCombo combo = AppSettings::defaultShortcut(HotkeyAction::contextCopy);
    m_fixture.sim->eventSystem().setPointerLocation(Point { 30, 40 });
    ASSERT_TRUE(m_fixture.sim->hotKeys().press(combo.keyCode, combo.modifiers));
    // The pointer moves between the press and its delivery. If the place were read at delivery,
    // the route would get a point made from 500, 400 instead of 30, 40.
    m_fixture.sim->eventSystem().setPointerLocation(Point { 500, 400 });
    m_fixture.advance(0.1);
    // Handed over directly and without a place, so the route must receive an empty one and not the
    // place left from the press before.
    delegate.handleHotkey(Hotkey::aim(AimKey::region));

    const double height = m_fixture.sim->screens().firstScreenHeight();
    // Keeps the expected y above zero, so the flipped point lies on the screen.
    ASSERT_GT(height, 40);
    EXPECT_EQ(calls(), (std::vector<std::string> { "closePopover", "capture", "anchorRegion" }));
    // The event system and the screen space count y from opposite edges, so y is flipped by the
    // height of the first screen while x stays. With a height of 900, for example, the point 30,
    // 40 would arrive as 30, 860. closePopover records no place, so two places stand against three
    // calls.
    EXPECT_EQ(places(), (std::vector<std::optional<Point>> { Point { 30, height - 40 }, std::nullopt }));
}

struct RouteCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    std::string name;
    Hotkey hotkey;
    // The whole expected sequence: an extra call or another order fails the case as much as a
    // missing one.
    std::vector<std::string> calls;
};

class AppDelegateRouteTest : public AppDelegateTest, public testing::WithParamInterface<RouteCase> { };

// The history, copy and copy-with-picture keys close the popover first; the others leave it.
TEST_P(AppDelegateRouteTest, EachHotkeyReachesItsAction)
{
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    // Goes past the hot-key manager, so no simulated time has to pass before the calls are
    // compared.
    delegate.handleHotkey(GetParam().hotkey);
    EXPECT_EQ(calls(), GetParam().calls);
}

// Aim and selection keys come in pairs that must lead to the same calls, whichever way the key was
// reached. A new key needs a row for each of its forms.
INSTANTIATE_TEST_SUITE_P(Routes, AppDelegateRouteTest,
    testing::Values(RouteCase { "show_history", Hotkey::global(HotkeyAction::showHistory),
                        { "closePopover", "toggleHistoryPanel" } },
        RouteCase {
            "context_copy", Hotkey::global(HotkeyAction::contextCopy), { "closePopover", "capture" } },
        RouteCase { "aim_copy", Hotkey::aim(AimKey::copy), { "closePopover", "capture" } },
        RouteCase { "selection_copy", Hotkey::selection(AimKey::copy), { "closePopover", "capture" } },
        RouteCase { "aim_picture", Hotkey::aim(AimKey::copyWithScreenshot),
            { "closePopover", "captureWithPicture" } },
        RouteCase { "selection_picture", Hotkey::selection(AimKey::copyWithScreenshot),
            { "closePopover", "captureWithPicture" } },
        RouteCase { "aim_region", Hotkey::aim(AimKey::region), { "anchorRegion" } },
        RouteCase { "selection_region", Hotkey::selection(AimKey::region), { "anchorRegion" } },
        RouteCase { "aim_paste", Hotkey::aim(AimKey::paste), { "captureAndPaste" } },
        RouteCase { "selection_paste", Hotkey::selection(AimKey::paste), { "captureAndPaste" } },
        RouteCase { "aim_comment", Hotkey::aim(AimKey::comment), { "comment" } },
        RouteCase { "selection_comment", Hotkey::selection(AimKey::comment), { "comment" } },
        RouteCase { "cancel", Hotkey::cancelSelection(), { "resetAim" } }),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

TEST_F(AppDelegateTest, HotkeysBeforeLaunchOrAfterQuitDoNothing)
{
    AppDelegate& delegate = makeDelegate();
    // Nothing is launched yet, so neither this key nor the reopening below has any routes to go
    // to.
    delegate.handleHotkey(Hotkey::aim(AimKey::copy));
    EXPECT_FALSE(delegate.applicationShouldHandleReopen());
    delegate.applicationDidFinishLaunching();
    // The two early requests were dropped, not kept for later: the launch does not replay them.
    EXPECT_TRUE(calls().empty());

    delegate.applicationWillTerminate();
    // The routes are gone at this point, so the key sent next must be ignored without touching
    // them.
    EXPECT_TRUE(m_routes.expired());
    delegate.handleHotkey(Hotkey::aim(AimKey::copy));
    const KeyCombo combo = AppSettings::defaultShortcut(HotkeyAction::showHistory);
    // The simulated desktop refuses the press because quitting took the registration back.
    EXPECT_FALSE(m_fixture.sim->hotKeys().press(combo.keyCode, combo.modifiers));
    // Gives any delivery still waiting the chance to run, which must not reach the routes that are
    // gone.
    m_fixture.advance(0.1);
}

TEST_F(AppDelegateTest, ReopeningTogglesTheHistoryPanel)
{
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    // The answer is false before the launch too, so only the recorded calls show that the
    // reopening did something.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen());
    EXPECT_EQ(calls(), (std::vector<std::string> { "closePopover", "toggleHistoryPanel" }));
}

TEST_F(AppDelegateTest, AnotherStartOpensTheSettingsOnlyWhileRunning)
{
    AppDelegate& delegate = makeDelegate();
    delegate.openSettings(SettingsTab::keys); // nothing to open it yet
    delegate.applicationDidFinishLaunching();
    // The request made before the launch was dropped, so the launch opens no settings window by
    // itself.
    EXPECT_TRUE(calls().empty());
    delegate.openSettings(SettingsTab::keys);
    delegate.openSettings(SettingsTab::about);
    // Each request closes the popover first, and the second one is carried out in full although
    // the settings were already asked for.
    EXPECT_EQ(calls(),
        (std::vector<std::string> { "closePopover", "openSettings:keys", "closePopover", "openSettings:about" }));
    delegate.applicationWillTerminate();
    EXPECT_TRUE(m_routes.expired());
    delegate.openSettings(SettingsTab::keys);
}

TEST_F(AppDelegateTest, BecomingActiveRefreshesThePermissions)
{
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    PermissionManager& permissions = delegate.environment()->permissions();
    // Makes sure the status starts out granted; otherwise the last check could hold without any
    // refresh.
    ASSERT_EQ(permissions.accessibility(), PermissionStatus::granted);
    m_fixture.sim->permissions().setTrusted(false);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(permissions.accessibility(), PermissionStatus::notGranted);
}

TEST_F(AppDelegateTest, QuittingReleasesEverything)
{
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();
    // The reference is used after applicationWillTerminate(), so quitting has to stop the
    // environment but leave the object in place for as long as the delegate lives.
    AppEnvironment& environment = *delegate.environment();
    ASSERT_TRUE(historyShortcutRegistered());
    m_fixture.sim->accessibility().load(QStringLiteral("app pid=700 name=\"Bare\" launched=1000 #bare"));
    // Preparing the loaded app puts an entry in the ledger, so that there is something for
    // quitting to set back. The number must match the pid in the line above.
    delegate.switches().prepareApp(700);
    ASSERT_FALSE(delegate.switches().switchLedger().switches.empty());

    delegate.applicationWillTerminate();
    EXPECT_FALSE(historyShortcutRegistered());
    EXPECT_FALSE(environment.monitor().isRunning());
    EXPECT_TRUE(m_routes.expired());
    EXPECT_TRUE(delegate.switches().switchLedger().switches.empty());
    // A copy made after quitting, followed by a second of simulated time: a monitor still at work
    // could store it, and the count would no longer be 0.
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("after quit"));
    m_fixture.advance(1.0);
    EXPECT_EQ(environment.repository().count(), 0);
}

// The data folder or the database cannot be opened: the user is told, and the program ends
// without having started anything.
struct FailureCase {
    std::string name;
    // Runs before the delegate is made. The ASSERT macros return without a value, so these
    // functions must return void.
    std::function<void(const test::TempDataRoot&)> breakStorage;
    // How the alert's informative text begins where it must tell the user what is wrong.
    std::function<QString(const test::TempDataRoot&)> explanation = {};
};

class AppDelegateStorageTest : public AppDelegateTest, public testing::WithParamInterface<FailureCase> { };

TEST_P(AppDelegateStorageTest, AnUnopenableDatabaseShowsTheAlertAndQuits)
{
    // The damage has to be done before the launch, which is when the storage is opened.
    GetParam().breakStorage(m_fixture.root);
    AppDelegate& delegate = makeDelegate();
    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(delegate.environment(), nullptr);
    ASSERT_EQ(m_alerts.size(), 1u);
    EXPECT_EQ(m_alerts[0].message, QStringLiteral("Plim couldn't open its history database."));
    EXPECT_TRUE(m_alerts[0].informative.endsWith(QStringLiteral("\n\nYour files were not modified.")));
    // Being longer than the fixed ending means that some explanation stands before it, even in the
    // cases that do not say which.
    EXPECT_GT(m_alerts[0].informative.size(), QStringLiteral("\n\nYour files were not modified.").size());
    EXPECT_EQ(m_alerts[0].button, QStringLiteral("Quit"));
    // Left empty in the cases that give no explanation of their own; an empty std::function tests
    // as false.
    if (GetParam().explanation) {
        const QString explanation = GetParam().explanation(m_fixture.root);
        EXPECT_TRUE(m_alerts[0].informative.startsWith(explanation)) << m_alerts[0].informative.toStdString();
    }
    EXPECT_EQ(m_terminations, 1);
    // Neither the controllers nor a single shortcut registration was attempted, so the failure
    // stopped the launch before those steps.
    EXPECT_EQ(m_environmentSeen, nullptr);
    EXPECT_EQ(m_fixture.sim->hotKeys().registerCallCount(), 0);

    const auto& entries = m_fixture.sim->log().entries();
    // Other entries may be in the log, so this looks for one that has the level, the category and
    // the beginning of the message all together.
    const bool logged = std::any_of(entries.begin(), entries.end(), [](const auto& entry) {
        return entry.level == LogLevel::fault && entry.category == QStringLiteral("app")
            && entry.message.startsWith(QStringLiteral("Failed to open storage: "));
    });
    EXPECT_TRUE(logged);

    // Quitting after the failed launch only sets the switches back.
    delegate.applicationWillTerminate();
    // Without an environment the key has nowhere to go, and neither it nor the quitting may ask
    // for a second termination.
    delegate.handleHotkey(Hotkey::global(HotkeyAction::showHistory));
    EXPECT_EQ(m_terminations, 1);
}

INSTANTIATE_TEST_SUITE_P(Storage, AppDelegateStorageTest,
    testing::Values(FailureCase { "data_root_is_a_file",
                        [](const test::TempDataRoot& root) {
                            // An ordinary file takes the path where the data folder should be, so
                            // the folder cannot be made.
                            QFile file(root.plimDataRoot());
                            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                        } },
        FailureCase { "database_is_a_folder",
            [](const test::TempDataRoot& root) {
                // mkpath also makes the data folder above it, so the folder is fine and only the
                // database path is blocked.
                ASSERT_TRUE(QDir().mkpath(root.plimDataRoot() + QStringLiteral("/plim.sqlite")));
            } },
        FailureCase { "data_root_others_can_change",
            [](const test::TempDataRoot& root) {
                ASSERT_TRUE(QDir().mkpath(root.plimDataRoot()));
                // The mode is set in a second step because the umask takes bits away from a newly
                // made folder.
                ASSERT_EQ(::chmod(QFile::encodeName(root.plimDataRoot()).constData(), 0777), 0);
            },
            [](const test::TempDataRoot& root) {
                return QStringLiteral("Other users can change the data folder \"%1\".")
                    .arg(root.plimDataRoot());
            } },
        FailureCase { "database_of_a_newer_version",
            [](const test::TempDataRoot& root) {
                // Opening a database file does not make the folders above it, so the folder has to
                // come first.
                ASSERT_TRUE(QDir().mkpath(root.plimDataRoot()));
                // The connection lives only until this function returns, so it is closed before
                // the delegate opens the same file.
                DatabaseConnection db(root.plimDataRoot() + QStringLiteral("/plim.sqlite"),
                    DatabaseConnection::Access::readWrite, {});
                // The stored version, 99, is higher than the one the program knows. The table
                // holds nothing else, so the refusal must come from that row.
                db.execute(
                    QStringLiteral("CREATE TABLE schema_metadata (key TEXT PRIMARY KEY, value TEXT NOT "
                                   "NULL); INSERT INTO schema_metadata VALUES ('schema_version', '99')"));
            },
            [](const test::TempDataRoot&) {
                return QStringLiteral("The history database was made by a newer version of Plim");
            } }),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
