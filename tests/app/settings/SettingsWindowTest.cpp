/*
 * Exercises the settings window as a whole: its tabs and sidebar, the shortcut recorders, the aim
 * modifier choices with their animated preview, and the sharing of settings with the rest of the
 * program. The fixture runs the environment on a simulated platform with the shortcuts registered,
 * and then builds the window on it. Tests act through clicks, key events or the model, and check
 * the result where it ends up: in the stored settings, the simulated shortcut registry, or the
 * words and accessible names on the page. Timed work moves only when a test advances the simulated
 * clock. A few tests need no window and call static functions directly.
 */
#include "app/support/StartupFixture.h"

#include "app/foundation/DesktopWords.h"
#include "app/kit/BigKeycap.h"
#include "app/kit/ChoiceTile.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsPane.h"
#include "app/settings/AimDemo.h"
#include "app/settings/AimKeyTile.h"
#include "app/settings/AimKeysPane.h"
#include "app/settings/ComboRecorder.h"
#include "app/settings/ModifierRow.h"
#include "app/settings/RecorderButton.h"
#include "app/settings/SettingsSidebar.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "app/settings/WarningNote.h"
#include "app/kit/KitLabel.h"

#include "mouse/ScrollDriver.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using test::StartupFixture;

class SettingsWindowTest : public testing::Test {
protected:
    // Registers the shortcuts before the window is made and gives that work a little simulated
    // time. Several tests check that a shortcut is given up during a recording and comes back,
    // which means something only if it was registered to begin with.
    SettingsWindowTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        environment->hotkeys().registerAll();
        fixture.advance(0.1);
        // The callback counts its calls, so a test can tell that the request left the window.
        window = std::make_unique<SettingsWindow>(*environment, [this] { ++gettingStarted; });
    }

    // Destroys the window first, since it holds a reference to the environment and a callback into
    // this fixture.
    ~SettingsWindowTest() override
    {
        window.reset();
        environment->shutdown();
    }

    SettingsModel& model() { return window->model(); }
    // Null while a page other than the Keys page is showing. Tests use it again after a change of
    // tab and so get the current page.
    AimKeysPane* keysPane() { return dynamic_cast<AimKeysPane*>(window->view()->pane()); }

    // Sends a key press as if typed into this program and tells whether it came through. False
    // means that it was taken on the way, as a recorder does with the key it records. The short
    // advance lets the result of the key settle before the caller looks at it.
    bool type(std::uint32_t keyCode, EventFlags flags)
    {
        InputEvent event;
        event.type = InputEventType::keyDown;
        event.keyCode = std::uint16_t(keyCode);
        event.flags = flags;
        const bool passed
            = fixture.sim->eventSystem().inject(event, sim::SimEventSystem::Addressee::thisApplication).has_value();
        fixture.advance(0.01);
        return passed;
    }

    StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
    int gettingStarted = 0;
};

TEST_F(SettingsWindowTest, OpensOnTheTabAskedForEveryTime)
{
    window->open(SettingsTab::keys);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), u"Plim Settings"_s);
    ASSERT_NE(keysPane(), nullptr);
    EXPECT_TRUE(window->view()->sidebar()->row(SettingsTab::keys)->isSelected());

    // Changes the tab behind the caller's back before closing, so a window that simply came back
    // on its last tab would fail below.
    window->model().setTab(SettingsTab::about);
    window->close();
    EXPECT_FALSE(window->isVisible());
    window->open(SettingsTab::keys); // the same window, on the tab asked for
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(model().tab(), SettingsTab::keys);
    EXPECT_NE(keysPane(), nullptr);
}

TEST_F(SettingsWindowTest, CentredAtTheFirstOpeningOnly)
{
    window->open(SettingsTab::plimming);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Allows two pixels in all, because the centre of a rectangle is a whole number and has to be
    // rounded when a side is even.
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 2);
    // The user moves it; the next opening leaves it there.
    window->move(window->pos() + QPoint(40, 30));
    // The position is read back after the move, so the later check compares with where the window
    // really stands.
    const QPoint moved = window->pos();
    window->close();
    window->open(SettingsTab::keys);
    EXPECT_EQ(window->pos(), moved);
}

TEST_F(SettingsWindowTest, LeavingThePageOrClosingTheWindowEndsARecording)
{
    window->open(SettingsTab::keys);
    model().shortcuts().startRecording(Hotkey::global(HotkeyAction::showHistory));
    // A recording gives up the program's own shortcuts, so their keys can be typed into the
    // recorder. Code 9 is V and 0x1200 is Super (0x1000) with Shift (0x200), the default shortcut
    // for the clipboard history.
    EXPECT_FALSE(fixture.sim->hotKeys().isRegistered(9, 0x1200));

    // Leaving the page ends the recording and registers the shortcut again, without a click on any
    // button.
    model().setTab(SettingsTab::history);
    EXPECT_FALSE(model().shortcuts().recording());
    EXPECT_TRUE(fixture.sim->hotKeys().isRegistered(9, 0x1200));

    model().setTab(SettingsTab::keys);
    // The second round varies both sides: an aim key is recorded instead of a global shortcut, and
    // closing the window ends it instead of a change of tab.
    model().shortcuts().startRecording(Hotkey::aim(AimKey::copy));
    window->close();
    EXPECT_FALSE(model().shortcuts().recording());
    EXPECT_TRUE(fixture.sim->hotKeys().isRegistered(9, 0x1200));
}

TEST_F(SettingsWindowTest, ScrollPreferencesAreOneSharedCopy)
{
    int changes = 0;
    QObject::connect(&model(), &SettingsModel::changed, [&] { ++changes; });
    ScrollPreferences preferences = model().scrollPreferences();
    EXPECT_FALSE(preferences.isEnabled);

    // Another editor (the menu bar) switches reversal on: the window shows it at once.
    preferences.isEnabled = true;
    environment->setScrollPreferences(preferences);
    EXPECT_TRUE(model().scrollPreferences().isEnabled);
    // At least one signal is asked for, not an exact number, since one change may be announced
    // more than once.
    EXPECT_GE(changes, 1);

    // And the window's change reaches the store and the tap.
    preferences.isEnabled = false;
    model().setScrollPreferences(preferences);
    // The store has the new value at once. The tap's status is compared after some simulated time,
    // and the model must report the same one as the environment.
    EXPECT_FALSE(environment->scrollStore().load().isEnabled);
    fixture.advance(0.1);
    EXPECT_EQ(model().scrollStatus(), environment->scrollStatus());
}

TEST_F(SettingsWindowTest, ReversalOnWithoutAccessibilityOpensNoGuide)
{
    int guides = 0;
    model().openPermissionGuide = [&](Permission) { ++guides; };
    // The simulated platform keeps this trust in two places. Both are switched off, so neither can
    // hide a request for the permission.
    fixture.sim->permissions().setTrusted(false);
    fixture.sim->accessibility().setTrusted(false);
    ScrollPreferences preferences = model().scrollPreferences();
    preferences.isEnabled = true;
    model().setScrollPreferences(preferences);
    EXPECT_EQ(guides, 0) << "device properties need no permission";
    // The preference is kept although the permission is missing, so the change was not refused
    // silently.
    EXPECT_TRUE(environment->scrollStore().load().isEnabled);
}

TEST_F(SettingsWindowTest, CountsAreReadOnlyByRefresh)
{
    // Both counts read 0 on a window that has not been opened yet.
    EXPECT_EQ(model().clipCount(), 0);
    EXPECT_EQ(model().mediaBytes(), 0);
    // Switched off before the opening, so the sidebar's badge has something to report.
    fixture.sim->permissions().setTrusted(false);
    window->open(SettingsTab::privacy);
    EXPECT_EQ(SettingsSidebar::badge(SettingsTab::privacy, model()),
        std::optional<SidebarRow::Badge>(SidebarRow::Attention { u"Accessibility is off"_s }));
    // The row speaks the same words that its badge shows, so a screen reader user learns of the
    // problem too.
    EXPECT_EQ(window->view()->sidebar()->row(SettingsTab::privacy)->accessibleDescription().value,
        u"Accessibility is off"_s);
    model().showGettingStarted();
    EXPECT_EQ(gettingStarted, 1);
}

TEST(SidebarRowTest, CountLabels)
{
    // The label's decimal sign follows the default locale, so it is fixed here instead of being
    // taken from the machine that runs the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::vector<std::pair<std::int64_t, QString>> cases { { 1, u"1"_s }, { 999, u"999"_s },
        { 1000, u"1k"_s }, { 1250, u"1.3k"_s }, { 12345, u"12.3k"_s }, { 250000, u"250k"_s } };
    // From 1000 on the label counts in thousands with at most one decimal: 1250 is 1.25 thousand
    // and gives "1.3k", 12345 gives "12.3k", and 250000 gives "250k" with no ".0".
    for (const auto& [count, label] : cases) {
        EXPECT_EQ(SidebarRow::countLabel(count), label) << count;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(SidebarRow::countLabel(12345), u"12,3k"_s);
    // The default locale belongs to the whole process, so it is set back for the tests that run
    // later. The checks above are EXPECTs, which do not leave the test early and skip this line.
    QLocale::setDefault(QLocale::c());
}

TEST_F(SettingsWindowTest, SidebarArrowsStopAtTheEnds)
{
    SettingsSidebar* sidebar = window->view()->sidebar();
    // Plimming is the first tab and About the last. A step past either end leaves the tab where it
    // is instead of wrapping round.
    model().setTab(SettingsTab::plimming);
    sidebar->moveSelection(-1);
    EXPECT_EQ(model().tab(), SettingsTab::plimming);
    // A real key event goes to the sidebar here, so the handling of the arrow key is covered as
    // well as moveSelection().
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(sidebar, &down);
    EXPECT_EQ(model().tab(), SettingsTab::keys);
    model().setTab(SettingsTab::about);
    sidebar->moveSelection(1);
    EXPECT_EQ(model().tab(), SettingsTab::about);
    sidebar->row(SettingsTab::history)->click();
    EXPECT_EQ(model().tab(), SettingsTab::history);
}

TEST_F(SettingsWindowTest, ScrollingBadgeFollowsTheTap)
{
    window->open(SettingsTab::keys);
    // The window stays open for the rest of the test and this row is read again after each change,
    // so its badge has to follow the status without a new opening.
    SidebarRow* scrolling = window->view()->sidebar()->row(SettingsTab::scrolling);
    EXPECT_FALSE(scrolling->badge().has_value());

    // Reversal asked for with no device it can reverse: the tap cannot run.
    ScrollPreferences preferences = model().scrollPreferences();
    preferences.isEnabled = true;
    // The mouse and the vertical axis are set outright, so the test does not lean on the defaults.
    // No device has been plugged in yet, which makes the tap unavailable.
    preferences.reverseMouse = true;
    preferences.reverseVertical = true;
    model().setScrollPreferences(preferences);
    fixture.advance(0.5);
    // Stops here if the tap is in another state, since the badge's words would then be judged
    // against the wrong cause.
    ASSERT_EQ(model().scrollStatus().kind(), ScrollEventTapStatus::Case::unavailable);
    EXPECT_EQ(scrolling->badge(),
        std::optional<SidebarRow::Badge>(SidebarRow::Attention { u"No device to reverse"_s }));
    // Switched off, an unavailable tap is no one's concern.
    preferences.isEnabled = false;
    model().setScrollPreferences(preferences);
    fixture.advance(0.5);
    EXPECT_FALSE(scrolling->badge().has_value());

    // A device that refuses the change stops reversal whatever the preferences say.
    const int mouse = fixture.sim->pointerDevices().plug(PointerDevice { 0, u"Mouse"_s, true, false, {} },
        { { libinputNaturalScrollingProperty(), DeviceProperty { DeviceProperty::Type::integer, 8, { 0 } } } });
    // The refusal is arranged while reversal is still off, so the write made by switching it on is
    // the one that fails.
    fixture.sim->pointerDevices().refuseWrites(mouse, libinputNaturalScrollingProperty());
    preferences.isEnabled = true;
    model().setScrollPreferences(preferences);
    fixture.advance(0.5);
    ASSERT_EQ(model().scrollStatus().kind(), ScrollEventTapStatus::Case::failed);
    EXPECT_EQ(scrolling->badge(),
        std::optional<SidebarRow::Badge>(SidebarRow::Attention { u"Reverse scrolling stopped"_s }));
}

TEST_F(SettingsWindowTest, KeysBadgeFollowsTheShortcuts)
{
    EXPECT_EQ(SettingsSidebar::badge(SettingsTab::keys, model()), std::nullopt);
    // Paste is V and the default aim modifier is Left Alt, so this shortcut for the history lands
    // on the same keys. The badge is worked out from the model on request, and the window need not
    // be open.
    environment->settings().setShortcut({ 9, 0x800 }, HotkeyAction::showHistory); // Alt+V = aim paste
    EXPECT_EQ(SettingsSidebar::badge(SettingsTab::keys, model()),
        std::optional<SidebarRow::Badge>(SidebarRow::Attention { u"A shortcut needs a look"_s }));
}

// Every page fits the window's width: the pane never scrolls sideways, so whatever stands past
// the page's right edge is cut off and out of reach (the Keys page's row of selection keys once
// pushed the global shortcut recorders there).
TEST_F(SettingsWindowTest, EveryPageFitsTheWindowsWidth)
{
    // Goes through the full list of tabs, so a page added to that list is measured too.
    for (const SettingsTab tab : allSettingsTabs) {
        SCOPED_TRACE(settingsTabRawValue(tab).toStdString());
        window->open(tab);
        // Lets pending layout work finish before widths are read.
        QCoreApplication::processEvents();
        SettingsPane* pane = window->view()->pane();
        ASSERT_NE(pane, nullptr);
        // The viewport is what the user sees of the page, without the pane's frame or a scroll bar
        // beside it.
        const int room = pane->viewport()->width();
        // The minimum catches a page that cannot be made narrow enough, and the check after it
        // catches one that is simply laid out too wide.
        EXPECT_LE(pane->widget()->minimumSizeHint().width(), room);
        EXPECT_LE(pane->widget()->width(), room);
        for (const QWidget* widget : pane->widget()->findChildren<QWidget*>()) {
            // A hidden control takes no room and may still have an old position, so it is passed
            // over. Visibility is asked relative to the pane.
            if (!widget->isVisibleTo(pane)) {
                continue;
            }
            // Positions are relative to a control's own parent and have to be brought to the
            // viewport before comparing. A control at 20 that is 100 wide ends at 120, which still
            // fits a room of 120.
            const QRect placed(widget->mapTo(pane->viewport(), QPoint()), widget->size());
            EXPECT_LE(placed.x() + placed.width(), room) << widget->metaObject()->className() << " "
                                            << widget->accessibleName().toStdString();
        }
    }
}

// A choice the keyboard has no keys for says so on its tile and cannot be picked; the others
// are offered as usual. Keyboards: one whose right Alt key composes (no right Alt or AltGr), one
// without a Super key.
TEST_F(SettingsWindowTest, AimModifierTilesSayWhichChoicesTheKeyboardCannotHold)
{
    using namespace EventFlag;
    // A keyboard given by the modifier keys it has, and for each tile either the message it should
    // show or nothing when the choice is on offer.
    struct Case {
        const char* keyboard;
        EventFlags keys;
        std::vector<std::optional<QString>> missing; // in the tiles' order
    };
    const std::optional<QString> none;
    // The first keyboard lacks only the right Alt of the six choices' keys: that tile is refused,
    // while "either Alt" stays, as the left one can be held. Without a Super key the two choices
    // that need it are refused, Super at index 3 and Super-Alt at index 5.
    const std::vector<Case> cases {
        { "right Alt composes", leftSuper | leftControl | rightControl | leftAlt | leftShift,
            { none, u"This keyboard has no right Alt key."_s, none, none, none, none } },
        { "no Super key", leftControl | leftAlt | rightAlt,
            { none, none, none, u"This keyboard has no Super key."_s, none,
                u"This keyboard has no Super key."_s } },
        { "every key", deviceDependentMask, { none, none, none, none, none, none } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyboard);
        fixture.sim->hotKeys().setModifierKeys(c.keys);
        // Each keyboard starts from Left Alt, which all three have. A refused tile that took its
        // click after all would then show as a changed modifier.
        environment->settings().setAimModifier(AimModifier::leftOption);
        // A window made now reads the keyboard as it is.
        window = std::make_unique<SettingsWindow>(*environment, [this] { ++gettingStarted; });
        window->open(SettingsTab::keys);
        AimKeysPane* pane = keysPane();
        // The sizes are compared first, because the loop below uses one index for both lists.
        ASSERT_EQ(pane->modifierTiles().size(), c.missing.size());
        for (std::size_t index = 0; index < c.missing.size(); ++index) {
            ChoiceTile* tile = pane->modifierTiles()[index];
            // A tile may have no detail label at all. That counts as an empty text, which holds no
            // message about missing keys.
            const QString detail = tile->detailLabel() ? tile->detailLabel()->text() : QString();
            if (c.missing[index]) {
                EXPECT_EQ(detail, *c.missing[index]) << index;
                EXPECT_FALSE(tile->isEnabled()) << index;
                // The tile must look disabled and also ignore the click, so the setting is read
                // again afterwards.
                tile->click();
                EXPECT_EQ(environment->settings().aimModifier(), AimModifier::leftOption) << index;
            } else {
                EXPECT_FALSE(detail.contains(u"This keyboard has no"_s)) << index;
                EXPECT_TRUE(tile->isEnabled()) << index;
            }
        }
    }
}

// Each choice of aim modifier is titled with the keys that aim on this desktop, the keys its
// key caps show, and the aim preview says the same: a title in the other platform's words sent
// the user who chose "Control" to Ctrl, while the choice aims with Super.
TEST_F(SettingsWindowTest, AimModifierTilesNameTheKeysThatAimHere)
{
    // The modifier a tile should set, the title it should carry, and the opening words of the
    // preview's spoken description once it is chosen.
    struct Case {
        AimModifier modifier;
        QString title;
        QString spoken;
    };
    const std::vector<Case> cases {
        { AimModifier::leftOption, u"Left Alt"_s, u"Hold Left Alt over something"_s },
        { AimModifier::rightOption, u"Right Alt"_s, u"Hold Right Alt over something"_s },
        { AimModifier::option, u"Either Alt"_s, u"Hold Alt (either side) over something"_s },
        { AimModifier::control, u"Super"_s, u"Hold Super over something"_s },
        { AimModifier::optionCommand, u"Alt-Ctrl"_s, u"Hold Alt+Ctrl over something"_s },
        { AimModifier::controlOption, u"Super-Alt"_s, u"Hold Super+Alt over something"_s },
    };
    window->open(SettingsTab::keys);
    AimKeysPane* pane = keysPane();
    ASSERT_EQ(pane->modifierTiles().size(), cases.size());
    // The expected rows stand in the order of the tiles, so one index picks both. Clicking a tile
    // must store the modifier of its row.
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& expected = cases[index];
        ChoiceTile* tile = pane->modifierTiles()[index];
        SCOPED_TRACE(expected.title.toStdString());
        tile->click();
        EXPECT_EQ(environment->settings().aimModifier(), expected.modifier);
        EXPECT_EQ(tile->titleLabel()->text().toStdString(), expected.title.toStdString());
        EXPECT_TRUE(tile->accessibleDescription().name.startsWith(expected.title + u", "_s));
        // Whatever a key cap on the tile says must occur in the title. A cap reading "Ctrl" under
        // the title "Super-Alt" would fail.
        for (const BigKeycap* cap : tile->art()->findChildren<BigKeycap*>()) {
            EXPECT_TRUE(expected.title.contains(cap->text())) << cap->text().toStdString();
        }
        EXPECT_TRUE(pane->demo()->accessibleDescription().startsWith(expected.spoken))
            << pane->demo()->accessibleDescription().toStdString();
    }
}

TEST_F(SettingsWindowTest, AimModifierTileChangesTheAimAtOnce)
{
    window->open(SettingsTab::keys);
    AimKeysPane* pane = keysPane();
    // Checked first, as the tiles are picked by index from here on.
    ASSERT_EQ(pane->modifierTiles().size(), 6u);
    pane->modifierTiles()[3]->click(); // Control
    EXPECT_EQ(environment->settings().aimModifier(), AimModifier::control);
    // The choice is also written to the stored defaults, by its raw name and not by the title the
    // tile shows.
    EXPECT_EQ(fixture.sim->defaults().stringValue(u"shortcut.aim.modifier"_s), u"control"_s);
    EXPECT_TRUE(pane->modifierTiles()[3]->isOn());
    EXPECT_FALSE(pane->modifierTiles()[0]->isOn());
    EXPECT_EQ(pane->demo()->held(), std::set<AimDemo::ModifierKey> { AimDemo::ModifierKey::control });
    // The shortcuts are registered anew on the simulated clock, so it has to move before the
    // registry is asked.
    fixture.advance(0.1);
    // The comment shortcut follows the new modifier: Super+N now, Alt+N no longer.
    EXPECT_TRUE(fixture.sim->hotKeys().isRegistered(45, 0x1000));
    // The old combination must be given up, or Alt+N would go on being taken from other programs.
    EXPECT_FALSE(fixture.sim->hotKeys().isRegistered(45, 0x800));
}

TEST_F(SettingsWindowTest, KeyTileRecordsAKeyTypedIntoTheWindow)
{
    window->open(SettingsTab::keys);
    // The tiles stand in the order copy, copy with screenshot, select, paste, comment, so 0 is
    // copy and 3 is paste.
    AimKeyTile* copyTile = keysPane()->keyTiles()[0];
    copyTile->button()->click();
    EXPECT_TRUE(copyTile->isRecording());
    EXPECT_EQ(copyTile->button()->accessibleDescription().value, u"Recording"_s);
    // One recording runs at a time: starting this one ends the recording on the copy tile. The
    // click after it goes back to copy for the rest of the test.
    keysPane()->keyTiles()[3]->button()->click(); // moves to paste
    EXPECT_FALSE(copyTile->isRecording());
    keysPane()->keyTiles()[0]->button()->click();

    // The recorder takes the key, so the press does not come through. The same press ends the
    // recording and stores code 40 as the copy key.
    EXPECT_FALSE(type(40, 0)); // K
    EXPECT_FALSE(copyTile->isRecording());
    EXPECT_EQ(environment->settings().keyCode(AimKey::copy), 40u);
    EXPECT_EQ(copyTile->button()->accessibleDescription().value, u"K"_s);
    // The static summary still holds the Option sign, whereas the spoken description of the
    // preview on the page says "Left Alt".
    EXPECT_EQ(AimDemo::summary(environment->settings(), fixture.sim->hotKeys()),
        u"Hold Left \u2325 over something, then press K to copy it."_s);
    // Only copy was recorded anew, so the other keys keep their defaults in this sentence.
    EXPECT_EQ(AimKeysPane::selectionSummary(model().shortcuts()),
        u"With a selection held: K copy, S + screenshot, V paste, N comment, Escape cancels"_s);

    // A rejected key shows its message under the tile, in the desktop's words.
    copyTile->button()->click();
    // This key is neither a letter nor a digit, so the recorder turns it down and explains why.
    type(122, 0);
    ASSERT_NE(copyTile->note(), nullptr);
    EXPECT_EQ(copyTile->note()->label()->text(), u"Use a letter or a digit."_s);
}

// What a screen reader hears of each recorder: Qt's AT-SPI bridge carries a button's name, not
// its value text, so the name says which keys are set, in the desktop's words, and follows a
// recording and its result.
TEST_F(SettingsWindowTest, RecordersSayTheirKeysInTheNameTheBusCarries)
{
    window->open(SettingsTab::keys);
    // A button without an accessible interface gives "(none)", so the test reports a wrong name
    // instead of crashing on a null pointer.
    const auto spoken = [](QWidget* button) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        return accessible ? accessible->text(QAccessible::Name).toStdString() : std::string("(none)");
    };
    const std::vector<std::pair<QWidget*, std::string>> cases {
        { keysPane()->recorder(0)->button(), "Clipboard history shortcut: Super+Shift+V" },
        { keysPane()->recorder(1)->button(), "Plim what you point at (no aiming) shortcut: Alt+Ctrl+C" },
        { keysPane()->keyTiles()[0]->button(), "Copy key: C" },
        { keysPane()->keyTiles()[1]->button(), "Copy + screenshot key: S" },
        { keysPane()->keyTiles()[2]->button(), "Select key: R" },
        { keysPane()->keyTiles()[3]->button(), "Paste key: V" },
        { keysPane()->keyTiles()[4]->button(), "Comment key: N" },
    };
    for (const auto& [button, name] : cases) {
        EXPECT_EQ(spoken(button), name);
    }

    ComboRecorder* history = keysPane()->recorder(0);
    history->button()->click();
    EXPECT_EQ(spoken(history->button()), "Clipboard history shortcut: Recording");
    // The typed combination replaces "Recording" in the name straight away, while the page stays
    // open.
    type(4, EventFlag::shift | EventFlag::super);
    EXPECT_EQ(spoken(history->button()), "Clipboard history shortcut: Super+Shift+H");
}

// A keyboard user reaches every control of the Keys page with Tab alone: the modifier choices,
// the five key recorders, the two shortcut recorders and Restore Defaults.
TEST_F(SettingsWindowTest, TabReachesEveryControlOfTheKeysPage)
{
    window->open(SettingsTab::keys);
    // Keyboard focus moves only inside an active window, so the window is made active and the
    // events that follow from it are handled before the first Tab.
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
    AimKeysPane* pane = keysPane();
    std::set<const QWidget*> wanted(pane->modifierTiles().begin(), pane->modifierTiles().end());
    for (const AimKeyTile* tile : pane->keyTiles()) {
        wanted.insert(tile->button());
    }
    wanted.insert(pane->recorder(0)->button());
    wanted.insert(pane->recorder(1)->button());
    wanted.insert(pane->restoreButton());
    // Six modifier choices, five key recorders, two shortcut recorders and one restore button make
    // 14. The set drops duplicates, so two entries that are the same button would show here.
    ASSERT_EQ(wanted.size(), 14u);

    // Round the window's whole focus chain once, as Tab after Tab moves the focus.
    std::vector<const QWidget*> reached;
    // The limit ends the loop should the focus wander without coming back. Normally it ends at the
    // first control met a second time.
    for (int presses = 0; presses < 100; ++presses) {
        // The key goes to the control that has the focus, as a real press would. While nothing has
        // it yet, the window itself gets the key.
        QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(from, &tab);
        const QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr) << "Tab left nothing focused";
        if (std::find(reached.begin(), reached.end(), now) != reached.end()) {
            break;
        }
        reached.push_back(now);
    }
    for (const QWidget* control : wanted) {
        // Asked for the failure message alone: it gives the control's spoken name. The cast is
        // needed because Qt's query takes a pointer that is not const.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(control));
        EXPECT_NE(std::find(reached.begin(), reached.end(), control), reached.end())
            << "Tab never reaches " << (accessible ? accessible->text(QAccessible::Name).toStdString() : std::string());
    }
}

TEST_F(SettingsWindowTest, GlobalRecorderAndRestoreDefaults)
{
    window->open(SettingsTab::keys);
    ComboRecorder* history = keysPane()->recorder(0);
    EXPECT_EQ(history->button()->accessibleDescription().value, u"Super+Shift+V"_s);
    history->button()->click();
    // Shift on its own is not enough for a global shortcut. The note says so and the recording
    // goes on, which is why the next combination is typed without another click.
    type(4, EventFlag::shift);
    ASSERT_NE(history->note(), nullptr);
    EXPECT_EQ(history->note()->label()->text(), u"Include Ctrl, Alt or Super."_s);
    type(4, EventFlag::shift | EventFlag::super);
    EXPECT_EQ(history->button()->accessibleDescription().value, u"Super+Shift+H"_s);
    EXPECT_TRUE(fixture.sim->hotKeys().isRegistered(4, 0x1200));

    // Sets up two more things for Restore Defaults to undo besides the shortcut: a changed aim
    // modifier and a recording still running.
    environment->settings().setAimModifier(AimModifier::control);
    history->button()->click();
    keysPane()->restoreButton()->click();
    EXPECT_FALSE(model().shortcuts().recording());
    EXPECT_EQ(history->button()->accessibleDescription().value, u"Super+Shift+V"_s);
    EXPECT_EQ(environment->settings().aimModifier(), AimModifier::leftOption);
    EXPECT_TRUE(fixture.sim->hotKeys().isRegistered(9, 0x1200));
    // The recorded shortcut has to be released as well. Otherwise Super+Shift+H would still be
    // held next to the restored Super+Shift+V.
    EXPECT_FALSE(fixture.sim->hotKeys().isRegistered(4, 0x1200));
}

TEST_F(SettingsWindowTest, AimWarningsAppearAndGo)
{
    window->open(SettingsTab::keys);
    // With Super as the aim modifier, paste is Super+V and does not meet the history's Alt+V. The
    // clash comes into being only when the modifier goes back to Left Alt.
    environment->settings().setAimModifier(AimModifier::control);
    environment->settings().setShortcut({ 9, 0x800 }, HotkeyAction::showHistory);
    EXPECT_TRUE(keysPane()->warnings()->findChildren<WarningNote*>(Qt::FindDirectChildrenOnly).isEmpty());
    environment->settings().setAimModifier(AimModifier::leftOption);
    QCoreApplication::processEvents();
    QList<WarningNote*> notes;
    // Only visible notes placed directly in the warnings area count, so a hidden note cannot upset
    // the number.
    for (WarningNote* note : keysPane()->warnings()->findChildren<WarningNote*>(Qt::FindDirectChildrenOnly)) {
        if (!note->isHidden()) {
            notes.append(note);
        }
    }
    ASSERT_EQ(notes.size(), 1);
    // The expected sentence goes through the same rewording as the page's texts, so the test does
    // not spell out the desktop's name for the key.
    EXPECT_EQ(notes[0]->label()->text(),
        DesktopWords::text(u"\u2325V is also \u201cClipboard history\u201d, which wins while you aim."_s));
}

TEST(AimDemoTest, HeldKeysPerModifier)
{
    using Key = AimDemo::ModifierKey;
    // "Either Alt" presses both Alt keys in the preview, while the two combined choices show just
    // the left key of each pair.
    const std::vector<std::pair<AimModifier, std::set<Key>>> cases {
        { AimModifier::leftOption, { Key::leftOption } },
        { AimModifier::rightOption, { Key::rightOption } },
        { AimModifier::option, { Key::leftOption, Key::rightOption } },
        { AimModifier::control, { Key::control } },
        { AimModifier::optionCommand, { Key::leftOption, Key::leftCommand } },
        { AimModifier::controlOption, { Key::control, Key::leftOption } },
    };
    for (const auto& [modifier, held] : cases) {
        EXPECT_EQ(AimDemo::heldKeys(modifier), held) << int(modifier);
    }
}

TEST_F(SettingsWindowTest, DemoCaptionFollowsTheKeys)
{
    EXPECT_EQ(AimDemo::caption(environment->settings(), fixture.sim->hotKeys()),
        u"table \u00b7 Revenue   C copy \u00b7 S + screenshot \u00b7 R select"_s);
    // Only the copy key is given, and the caption keeps S and R for the other two.
    environment->settings().setAimKeyCodes({ { AimKey::copy, 40 } });
    EXPECT_EQ(AimDemo::caption(environment->settings(), fixture.sim->hotKeys()),
        u"table \u00b7 Revenue   K copy \u00b7 S + screenshot \u00b7 R select"_s);
}

TEST_F(SettingsWindowTest, DemoHeldKeysMoveIntoPlace)
{
    using Key = ModifierRow::Key;
    window->open(SettingsTab::keys);
    ModifierRow* row = keysPane()->demo()->modifierRow();
    // A key's press amount runs from 0 for up to 1 for fully down. The page opens with the chosen
    // key already down, with no animation to wait for.
    EXPECT_EQ(row->keycap(Key::leftOption)->pressAmount(), 1);
    EXPECT_EQ(row->keycap(Key::control)->pressAmount(), 0);

    keysPane()->modifierTiles()[3]->click(); // Control
    // Stops halfway through the change, where both keys must lie strictly between up and down. A
    // key that jumped would read 0 or 1.
    fixture.advance(ModifierRow::changeDuration / 2);
    const double goingDown = row->keycap(Key::control)->pressAmount();
    const double comingUp = row->keycap(Key::leftOption)->pressAmount();
    EXPECT_GT(goingDown, 0);
    EXPECT_LT(goingDown, 1);
    EXPECT_GT(comingUp, 0);
    EXPECT_LT(comingUp, 1);
    // The highlight moves in step with the press, so the two amounts are equal at this point too.
    EXPECT_EQ(row->keycap(Key::control)->highlightAmount(), goingDown);
    // Eased out: past halfway at half the time.
    EXPECT_GT(goingDown, 0.5);

    // A change in the middle of a change goes on from where the keys are.
    keysPane()->modifierTiles()[0]->click(); // Left Option again
    // About one frame later the key has started back from its halfway place. Starting again from
    // fully down would put it above goingDown, and jumping to the end would make it 0.
    fixture.advance(1.0 / 60);
    EXPECT_LE(row->keycap(Key::control)->pressAmount(), goingDown);
    EXPECT_GT(row->keycap(Key::control)->pressAmount(), 0);
    // A whole duration after the turn the change must be over, so exact values can be expected
    // again.
    fixture.advance(ModifierRow::changeDuration);
    EXPECT_EQ(row->keycap(Key::control)->pressAmount(), 0);
    EXPECT_EQ(row->keycap(Key::leftOption)->pressAmount(), 1);
    EXPECT_EQ(row->keycap(Key::leftOption)->state(), BigKeycap::State::pressed);
    EXPECT_EQ(row->keycap(Key::leftOption)->highlight(), BigKeycap::Highlight::accent);
    EXPECT_EQ(row->spaceBar()->pressAmount(), 0);

    // With less motion the keys change at once.
    fixture.sim->workspace().setReduceMotion(true);
    // The clock is not advanced between this click and the checks, so the keys must have reached
    // their places within the click itself.
    keysPane()->modifierTiles()[4]->click(); // Option-Command
    EXPECT_EQ(row->keycap(Key::leftCommand)->pressAmount(), 1);
    EXPECT_EQ(row->keycap(Key::leftOption)->pressAmount(), 1);
    EXPECT_EQ(row->keycap(Key::control)->pressAmount(), 0);
}

TEST_F(SettingsWindowTest, KeyCapPulsesOnceWhenItsRecordingStarts)
{
    window->open(SettingsTab::keys);
    AimKeyTile* copyTile = keysPane()->keyTiles()[0];
    copyTile->button()->click();
    // Half a step in, the key cap is on its way out: larger than normal and at most at the full
    // pulse size.
    fixture.advance(AimKeyTile::pulseStep / 2);
    const double out = copyTile->keycap()->drawScale();
    EXPECT_GT(out, 1);
    EXPECT_LE(out, AimKeyTile::pulseScale);
    // One and a half steps after the start the cap is shrinking again. At two and a half the pulse
    // is over and the scale is exactly 1, so it does not repeat while the recording goes on.
    fixture.advance(AimKeyTile::pulseStep);
    EXPECT_LT(copyTile->keycap()->drawScale(), out); // on its way back
    fixture.advance(AimKeyTile::pulseStep);
    EXPECT_EQ(copyTile->keycap()->drawScale(), 1);

    // Ending the recording gives no pulse.
    copyTile->button()->click();
    // The same moment at which the first pulse was plainly visible, so a pulse on ending the
    // recording would be seen.
    fixture.advance(AimKeyTile::pulseStep / 2);
    EXPECT_EQ(copyTile->keycap()->drawScale(), 1);

    // Nor does a start with less motion.
    fixture.sim->workspace().setReduceMotion(true);
    copyTile->button()->click();
    // Makes sure that the recording did start. Without this, a click that did nothing would also
    // leave the scale at 1.
    ASSERT_TRUE(copyTile->isRecording());
    fixture.advance(AimKeyTile::pulseStep / 2);
    EXPECT_EQ(copyTile->keycap()->drawScale(), 1);
}

TEST(SettingsTabTest, RawValuesAndOrder)
{
    EXPECT_EQ(settingsTabFromRawValue(u"keys"), SettingsTab::keys);
    // Raw values are matched exactly: an empty text, a capital first letter or a trailing space
    // gives no tab.
    for (const QString& text : { u""_s, u"History"_s, u"About"_s, u"keys "_s }) {
        EXPECT_EQ(settingsTabFromRawValue(text), std::nullopt) << text.toStdString();
    }
    QStringList titles;
    for (SettingsTab tab : allSettingsTabs) {
        titles.append(settingsTabTitle(tab));
        // Turning a tab into its raw value and back must give the same tab, so two tabs cannot
        // share one raw value.
        EXPECT_EQ(settingsTabFromRawValue(settingsTabRawValue(tab)), tab);
    }
    // Fixes the order of the tabs along with their titles, so moving a tab in the list shows up
    // here.
    EXPECT_EQ(titles, (QStringList { u"Plimming"_s, u"Aim & Keys"_s, u"Comments"_s, u"History"_s, u"Scrolling"_s,
                          u"Privacy"_s, u"About"_s }));
}

} // namespace
} // namespace plim
