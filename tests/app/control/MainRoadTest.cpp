// The whole program on the simulated desktop, composed as at launch: the delegate builds the
// container and the capture side, the permission watcher starts the aim, and the only scripted
// parts are the user's hands (pointer, aim modifier, copy key) and the simulated applications.
#include "app/support/AimTestSupport.h"
#include "app/support/StartupFixture.h"
#include "support/CaptureKeyRoutes.h"

#include "app/launch/AppDelegate.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/AppSettings.h"
#include "model/CoordinateSpace.h"
#include "platform/AXValue.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::StartupFixture;

class MainRoadTest : public testing::Test {
protected:
    MainRoadTest()
        : fixture(std::map<QString, DefaultsValue> {
            { QStringLiteral("clipboard.historyConsent"), QStringLiteral("keep") } })
    {
        sim().accessibility().load(QStringLiteral(R"(
app pid=501 name="Text Editor" bundle="org.gnome.TextEditor" #editor
  AXWindow title="Groceries" frame=0,0,800,600 #win
    AXStaticText value="Apples and pears" frame=100,100,300,20 #label
    AXTextField:AXSecureTextField frame=100,300,200,24 #password
)"));
        AppDelegate::Hooks hooks;
        hooks.makeControllers = [this](AppEnvironment& environment) {
            auto routes = std::make_shared<test::CaptureKeyRoutes>(environment);
            captureSide = routes;
            return routes;
        };
        delegate = std::make_unique<AppDelegate>(
            sim().platform(), fixture.effects->environment(), fixture.options(), std::move(hooks));
        delegate->applicationDidFinishLaunching();
        // The Accessibility status arrives on a later turn of the main queue and starts the aim.
        fixture.advance(0.1);
    }

    ~MainRoadTest() override
    {
        // Effects still fading hold overlay panels: let them finish while the desktop exists.
        fixture.advance(10);
        delegate->applicationWillTerminate();
        delegate.reset();
    }

    sim::SimPlatform& sim() { return *fixture.sim; }
    AppEnvironment& environment() { return *delegate->environment(); }

    // The user points at `ax` (accessibility space) and holds the aim modifier.
    void aimAt(Point ax)
    {
        sim().eventSystem().injectMouse(InputEventType::mouseMoved, ax);
        sim().eventSystem().injectFlagsChanged(test::AimTestBed::leftOption);
        fixture.advance(0.15);
    }
    // A key of the aim, pressed with the aim modifier still held.
    bool pressAimKey(AimKey key)
    {
        const AppSettings& settings = environment().settings();
        return sim().hotKeys().press(settings.keyCode(key), modifierMask(settings.aimModifier()));
    }
    bool pressCopyKey() { return pressAimKey(AimKey::copy); }
    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty()
            ? QString()
            : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    StartupFixture fixture;
    std::unique_ptr<AppDelegate> delegate;
    std::weak_ptr<test::CaptureKeyRoutes> captureSide;
};

TEST_F(MainRoadTest, TheCopyKeyPlimsTheLabelUnderThePointerWithItsContext)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    aimAt(Point { 150, 110 });
    ASSERT_TRUE(controllers->coordinator().aim().isAiming()) << "the granted permission started the aim";
    ASSERT_TRUE(pressCopyKey());
    fixture.advance(1);

    // The context block names the application, the window and the element, and quotes the text.
    EXPECT_EQ(boardText(),
        QStringLiteral("[Context]\nSource: Text Editor\nDocument: Groceries\nElement: text\nSelection:\n"
                       "\"Apples and pears\"\n[/Context]"));
    ASSERT_EQ(environment().repository().count(), 1);
    const auto summaries = environment().repository().summaries(std::nullopt, 10, 0);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_TRUE(summaries.front().preview.contains(QStringLiteral("Apples and pears")));
    EXPECT_EQ(summaries.front().sourceBundle, QStringLiteral("org.gnome.TextEditor"));
}

TEST_F(MainRoadTest, APasswordFieldIsNeitherCopiedNorStored)
{
    sim().pasteboard().setClipboardText(QStringLiteral("before"));
    fixture.advance(1);
    const int stored = environment().repository().count();

    aimAt(Point { 150, 310 });
    pressCopyKey();
    fixture.advance(1);

    EXPECT_EQ(boardText(), QStringLiteral("before"));
    EXPECT_EQ(environment().repository().count(), stored);
}

TEST_F(MainRoadTest, WithoutTheAccessibilityPermissionTheAimDoesNotRun)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    sim().accessibility().setTrusted(false);
    sim().permissions().setTrusted(false);
    delegate->applicationDidBecomeActive();
    fixture.advance(0.1);
    aimAt(Point { 150, 110 });
    EXPECT_FALSE(controllers->coordinator().aim().isAiming());
    sim().eventSystem().injectFlagsChanged(EventFlags {});
    fixture.advance(0.1);

    sim().accessibility().setTrusted(true);
    sim().permissions().setTrusted(true);
    fixture.advance(PermissionWatcher::trustPollInterval + 0.5);
    aimAt(Point { 150, 110 });
    EXPECT_TRUE(controllers->coordinator().aim().isAiming()) << "the grant is seen by the watcher's poll";
}

TEST_F(MainRoadTest, TheRoutesReachTheAimAndTheCommentKeyTogglesPicking)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    aimAt(Point { 150, 110 });
    ASSERT_TRUE(controllers->coordinator().aim().isAiming());

    delegate->handleHotkey(Hotkey::aim(AimKey::region));
    EXPECT_TRUE(controllers->coordinator().aim().regionAnchor().has_value());
    delegate->handleHotkey(Hotkey::cancelSelection());
    EXPECT_FALSE(controllers->coordinator().aim().regionAnchor().has_value());

    // Without a held selection the comment key starts picking a target, and again stops it; it
    // copies nothing.
    delegate->handleHotkey(Hotkey::aim(AimKey::comment));
    EXPECT_TRUE(controllers->coordinator().aim().isPickingComment());
    delegate->handleHotkey(Hotkey::aim(AimKey::comment));
    EXPECT_FALSE(controllers->coordinator().aim().isPickingComment());
    fixture.advance(1);
    EXPECT_TRUE(boardText().isEmpty());
    EXPECT_EQ(environment().repository().count(), 0);
}

// The history key, pressed while the aim frames a label, goes to the history panel alone: the
// popover is closed first, and nothing is plimmed.
TEST_F(MainRoadTest, TheHistoryKeyWhileAimingTogglesThePanelAndPlimsNothing)
{
    const auto routes = captureSide.lock();
    ASSERT_NE(routes, nullptr);
    aimAt(Point { 150, 110 });
    ASSERT_TRUE(routes->coordinator().aim().isAiming());

    const KeyCombo combo = environment().settings().shortcut(HotkeyAction::showHistory);
    ASSERT_TRUE(sim().hotKeys().press(combo.keyCode, combo.modifiers));
    fixture.advance(1);
    EXPECT_EQ(routes->panelToggles(), 1);
    EXPECT_EQ(routes->popoverCloses(), 1);
    EXPECT_TRUE(boardText().isEmpty());
    EXPECT_EQ(environment().repository().count(), 0);
}

TEST_F(MainRoadTest, AnAimKeyThatReachesABusyProgramBeforeTheArmingStillDoesItsWork)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    PointerAimController& aim = controllers->coordinator().aim();
    const AppSettings& settings = environment().settings();
    // The user holds the aim modifier, waits, and presses a key of the aim; the program was busy
    // and gets both in one go, before its arming delay has passed.
    const auto modifierThenKey = [&](AimKey aimKey, double at) {
        InputEvent modifier;
        modifier.type = InputEventType::flagsChanged;
        modifier.flags = test::AimTestBed::leftOption;
        modifier.keyCode = 58;
        modifier.timestamp = at;
        InputEvent key;
        key.type = InputEventType::keyDown;
        key.flags = test::AimTestBed::leftOption;
        key.keyCode = std::uint16_t(settings.keyCode(aimKey));
        key.timestamp = at + 0.6;
        key.location = sim().eventSystem().pointerLocation().value_or(Point {});
        sim().eventSystem().inject(modifier);
        sim().eventSystem().inject(key);
    };

    sim().eventSystem().injectMouse(InputEventType::mouseMoved, Point { 150, 110 });
    modifierThenKey(AimKey::copy, 100);
    fixture.advance(1);
    EXPECT_TRUE(boardText().contains(QStringLiteral("Apples and pears"))) << boardText().toStdString();
    sim().eventSystem().injectFlagsChanged(EventFlags {});
    fixture.advance(0.5);

    modifierThenKey(AimKey::region, 200);
    EXPECT_TRUE(aim.isAiming());
    EXPECT_TRUE(aim.regionAnchor().has_value()) << "the region key anchored no region";
    // The aim's keys are hot keys from then on, as after an arming on time.
    EXPECT_TRUE(sim().hotKeys().press(settings.keyCode(AimKey::copy), modifierMask(settings.aimModifier())));
}

// The aim armed on time, but the program was busy while the copy key went down: the key beat the
// aim's hot keys to the desktop, so it went to the application in front and reaches the program
// only as a plain key event. By its time it is still the aim's, and it plims once, also when the
// same press came as a hot key too; a key after the hot keys took hold is left to them.
TEST_F(MainRoadTest, AnAimKeyThatBeatItsHotKeyToTheDesktopStillPlimsOnce)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    PointerAimController& aim = controllers->coordinator().aim();
    const AppSettings& settings = environment().settings();
    const auto copyKeyAt = [&](double at) {
        InputEvent key;
        key.type = InputEventType::keyDown;
        key.flags = test::AimTestBed::leftOption;
        key.keyCode = std::uint16_t(settings.keyCode(AimKey::copy));
        key.timestamp = at;
        key.location = sim().eventSystem().pointerLocation().value_or(Point {});
        sim().eventSystem().inject(key);
    };
    struct Case {
        const char* name;
        double keyAt; // after the modifier went down; the hot keys take hold 0.3 s after it
        bool alsoHotKey; // the same press reaches the program as a hot key as well
        int plims;
    };
    const Case cases[] = {
        { "before the hot keys, a plain key alone", 0.2, false, 1 },
        { "before the hot keys, and as a hot key too", 0.2, true, 1 },
        { "after the hot keys: the hot key's own", 0.4, false, 0 },
        { "before the arming delay: no key of the aim", 0.05, false, 0 },
    };
    double at = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim().pasteboard().setClipboardText(QStringLiteral("before"));
        const std::int64_t before = sim().pasteboard().changeCount();
        sim().eventSystem().injectMouse(InputEventType::mouseMoved, Point { 150, 110 });
        InputEvent modifier;
        modifier.type = InputEventType::flagsChanged;
        modifier.flags = test::AimTestBed::leftOption;
        modifier.keyCode = 58;
        modifier.timestamp = at;
        sim().eventSystem().inject(modifier);
        sim().hotKeys().setInputClock(at + 0.3);
        fixture.advance(0.15);
        ASSERT_TRUE(aim.isAiming());
        if (c.alsoHotKey) {
            sim().hotKeys().setInputClock(at + c.keyAt);
            ASSERT_TRUE(pressCopyKey());
        }
        copyKeyAt(at + c.keyAt);
        fixture.advance(1);
        EXPECT_EQ(sim().pasteboard().changeCount() - before, c.plims) << boardText().toStdString();
        if (c.plims > 0) {
            EXPECT_TRUE(boardText().contains(QStringLiteral("Apples and pears")))
                << boardText().toStdString();
        }
        sim().eventSystem().injectFlagsChanged(EventFlags {});
        sim().hotKeys().setInputClock(std::nullopt);
        fixture.advance(1);
        at += 10;
    }
}

// The same keys, pressed with the aim modifier so soon after it that a busy program gets them
// before its aim has armed: they come as plain key events, not hot keys, and still act where they
// went down, not where the pointer has gone by the time the program gets to them.
TEST_F(MainRoadTest, AnAimKeyBeforeTheArmingActsWhereItWasPressed)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    PointerAimController& aim = controllers->coordinator().aim();
    const AppSettings& settings = environment().settings();
    const Point label { 150, 110 };
    const Point password { 150, 310 };
    double at = 100;
    for (const AimKey key : { AimKey::region, AimKey::copy, AimKey::paste }) {
        SCOPED_TRACE(toRaw(key).toStdString());
        sim().pasteboard().setClipboardText(QStringLiteral("before"));
        sim().eventSystem().injectMouse(InputEventType::mouseMoved, label);
        InputEvent modifier;
        modifier.type = InputEventType::flagsChanged;
        modifier.flags = test::AimTestBed::leftOption;
        modifier.keyCode = 58;
        modifier.location = label;
        modifier.timestamp = at;
        InputEvent press;
        press.type = InputEventType::keyDown;
        press.flags = test::AimTestBed::leftOption;
        press.keyCode = std::uint16_t(settings.keyCode(key));
        press.location = label;
        press.timestamp = at + 0.3;
        // The pointer is on the password field, which a plim would leave alone, when the program
        // gets to both events.
        sim().eventSystem().setPointerLocation(password);
        sim().eventSystem().inject(modifier);
        sim().eventSystem().inject(press);
        fixture.advance(1);
        if (key == AimKey::region) {
            ASSERT_TRUE(aim.regionAnchor().has_value()) << "the region key anchored no region";
            EXPECT_EQ(*aim.regionAnchor(), toScreenSpace(label, sim().screens().firstScreenHeight()));
            delegate->handleHotkey(Hotkey::cancelSelection());
        } else {
            EXPECT_TRUE(boardText().contains(QStringLiteral("Apples and pears")))
                << boardText().toStdString();
        }
        sim().eventSystem().injectFlagsChanged(EventFlags {});
        fixture.advance(1);
        at += 10;
    }
}

// A busy program gets to a key late, when the pointer has already moved on (its moves not handled
// yet): each key acts where it was pressed, on what the user aimed at then.
TEST_F(MainRoadTest, AKeyHandledLateActsWhereItWasPressed)
{
    const auto controllers = captureSide.lock();
    ASSERT_NE(controllers, nullptr);
    PointerAimController& aim = controllers->coordinator().aim();
    const Point label { 150, 110 };
    const Point password { 150, 310 };

    aimAt(label);
    ASSERT_TRUE(pressAimKey(AimKey::region));
    sim().eventSystem().setPointerLocation(password);
    fixture.advance(0.1);
    ASSERT_TRUE(aim.regionAnchor().has_value()) << "the region key anchored no region";
    EXPECT_EQ(*aim.regionAnchor(), toScreenSpace(label, sim().screens().firstScreenHeight()));
    delegate->handleHotkey(Hotkey::cancelSelection());
    sim().eventSystem().injectFlagsChanged(EventFlags {});

    for (const AimKey key : { AimKey::copy, AimKey::paste }) {
        SCOPED_TRACE(toRaw(key).toStdString());
        sim().pasteboard().setClipboardText(QStringLiteral("before"));
        fixture.advance(1);
        aimAt(label);
        ASSERT_TRUE(pressAimKey(key));
        // By the time the program gets to the key the pointer is on the password field, which a
        // plim would leave alone.
        sim().eventSystem().setPointerLocation(password);
        fixture.advance(1);
        EXPECT_TRUE(boardText().contains(QStringLiteral("Apples and pears"))) << boardText().toStdString();
        sim().eventSystem().injectFlagsChanged(EventFlags {});
    }
}

} // namespace
} // namespace plim
