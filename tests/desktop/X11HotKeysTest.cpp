// Global hot keys on a real X server: presses made with XTest, grabs held by another client,
// lock keys and keyboard layouts. Runs inside the virtual desktop (scripts/vdesk).
#include "platform/linux/X11HotKeys.h"

#include "app/control/AimModifierMatch.h"
#include "app/foundation/AimModifierKeys.h"
#include "platform/linux/X11EventSystem.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

// Xlib's macros (None, Bool, Status) would break the headers above: it comes last.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace plim {
namespace {

constexpr std::uint32_t command = 0x100;
constexpr std::uint32_t shift = 0x200;
constexpr std::uint32_t option = 0x800;
constexpr std::uint32_t control = 0x1000;
constexpr std::uint32_t keyC = 8;
constexpr std::uint32_t keyV = 9;
constexpr std::uint32_t keyA = 0;
constexpr std::uint32_t key1 = 18;
constexpr std::uint32_t keyQ = 12;
constexpr std::uint32_t signature = 0x506C696D;

// Waits on the event loop (not the clock) until `done` holds or the deadline passes.
bool waitForKeys(const std::function<bool()>& done, int milliseconds = 3000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

bool setLayout(const char* layout)
{
    QProcess process;
    process.start(QStringLiteral("setxkbmap"), { QStringLiteral("-layout"), QString::fromLatin1(layout) });
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The user's keyboard: a client of its own that types through XTest.
class Keyboard {
public:
    Keyboard()
        : m_display(XOpenDisplay(nullptr))
    {
        if (m_display != nullptr) {
            m_connection = XGetXCBConnection(m_display);
            m_root = XDefaultRootWindow(m_display);
        }
    }
    ~Keyboard()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    xcb_connection_t* connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    // Asked afresh each time: the layout may have changed since the last key.
    std::uint8_t keycode(KeySym keysym) const
    {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(m_connection,
            xcb_get_keyboard_mapping(m_connection, setup->min_keycode, std::uint8_t(count)), nullptr);
        if (reply == nullptr) {
            return 0;
        }
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKey = reply->keysyms_per_keycode;
        std::uint8_t found = 0;
        for (int key = 0; key < count && found == 0; ++key) {
            for (int column = 0; column < perKey; ++column) {
                if (keysyms[key * perKey + column] == keysym) {
                    found = std::uint8_t(setup->min_keycode + key);
                    break;
                }
            }
        }
        std::free(reply);
        return found;
    }

    void down(KeySym keysym) { fake(XCB_KEY_PRESS, keycode(keysym)); }
    void up(KeySym keysym) { fake(XCB_KEY_RELEASE, keycode(keysym)); }
    void downKeycode(std::uint8_t keycode) { fake(XCB_KEY_PRESS, keycode); }
    void upKeycode(std::uint8_t keycode) { fake(XCB_KEY_RELEASE, keycode); }

    // Presses and releases `key` while holding the modifiers, in order.
    void type(const std::vector<KeySym>& modifiers, KeySym key)
    {
        for (KeySym modifier : modifiers) {
            down(modifier);
        }
        down(key);
        up(key);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            up(*it);
        }
    }

    // The user's mouse, through XTest like the keys: the pointer goes to (x, y) on the root.
    void movePointer(std::int16_t x, std::int16_t y)
    {
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, x, y, 0);
        syncWithServer();
    }

private:
    void fake(std::uint8_t type, std::uint8_t keycode)
    {
        xcb_test_fake_input(m_connection, type, keycode, XCB_CURRENT_TIME, m_root, 0, 0, 0);
        syncWithServer();
    }
    void syncWithServer()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    Display* m_display = nullptr;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

class X11HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            GTEST_SKIP() << "no X display: run through scripts/vdesk";
        }
        ASSERT_TRUE(hotKeys.isAvailable());
        hotKeys.setPressHandler([this](const HotKeyPress& press) {
            pressed.push_back(press.id.id);
            places.push_back(press.location);
        });
    }

    void TearDown() override
    {
        if (changedLayout) {
            setLayout("us");
        }
    }

    // Registers a marker key, types it, and waits for it: every press typed before has been
    // handled (or dropped) by then, since the server delivers in order.
    void flushWithMarker()
    {
        const HotKeyRegistration marker = hotKeys.registerHotKey(keyV, control | shift, { signature, 999 });
        ASSERT_EQ(marker.status, HotKeyStatus::ok);
        keyboard.type({ XK_Super_L, XK_Shift_L }, XK_v);
        ASSERT_TRUE(waitForKeys([this] { return !pressed.empty() && pressed.back() == 999; }));
        pressed.pop_back();
        hotKeys.unregisterHotKey(marker.ref);
    }

    X11HotKeys hotKeys;
    Keyboard keyboard;
    std::vector<std::uint32_t> pressed;
    std::vector<std::optional<Point>> places;
    bool changedLayout = false;
};

TEST_F(X11HotKeysTest, PressMadeWithXTestReachesTheHandler)
{
    const HotKeyRegistration registration = hotKeys.registerHotKey(keyC, option | command, { signature, 2 });
    ASSERT_EQ(registration.status, HotKeyStatus::ok);
    EXPECT_NE(registration.ref, 0u);

    // Command is Ctrl and option is Alt on this keyboard.
    keyboard.type({ XK_Control_L, XK_Alt_L }, XK_c);
    ASSERT_TRUE(waitForKeys([this] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 2 });
}

// A frame about to be drawn asks for the presses that have arrived: they are reported inside the
// call, without the event loop turning, and a second call finds nothing left.
TEST_F(X11HotKeysTest, APressThatHasArrivedIsReportedOnRequestWithoutTheEventLoop)
{
    ASSERT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 104 }).status, HotKeyStatus::ok);
    // Whatever the registration left on the connection is handled first.
    hotKeys.handlePendingPresses();
    keyboard.type({ XK_Alt_L }, XK_c);
    QDeadlineTimer deadline(3000);
    while (pressed.empty() && !deadline.hasExpired()) {
        hotKeys.handlePendingPresses();
    }
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 104 });
    // The key's release and Alt's may come a moment later; then nothing is left.
    QDeadlineTimer settle(200);
    while (!settle.hasExpired()) {
        hotKeys.handlePendingPresses();
    }
    EXPECT_FALSE(hotKeys.handlePendingPresses());
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 104 });
}

// A busy program reads a press late, when the pointer has moved on: the press still says where
// the pointer was when the key went down.
TEST_F(X11HotKeysTest, APressTellsWhereThePointerWasWhenTheKeyWentDown)
{
    ASSERT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 103 }).status, HotKeyStatus::ok);
    keyboard.movePointer(40, 50);
    keyboard.type({ XK_Alt_L }, XK_c);
    keyboard.movePointer(300, 200); // before this program has read anything
    ASSERT_TRUE(waitForKeys([this] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 103 });
    EXPECT_EQ(places, (std::vector<std::optional<Point>> { Point { 40, 50 } }));
}

TEST_F(X11HotKeysTest, ControlIsTheSuperKey)
{
    ASSERT_EQ(hotKeys.registerHotKey(keyC, control | shift, { signature, 7 }).status, HotKeyStatus::ok);
    keyboard.type({ XK_Control_L, XK_Shift_L }, XK_c); // Ctrl is command: not this hot key
    keyboard.type({ XK_Super_L, XK_Shift_L }, XK_c);
    ASSERT_TRUE(waitForKeys([this] { return !pressed.empty(); }));
    flushWithMarker();
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 7 });
}

TEST_F(X11HotKeysTest, CapsLockAndNumLockDoNotMatter)
{
    ASSERT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 105 }).status, HotKeyStatus::ok);
    keyboard.type({}, XK_Caps_Lock);
    keyboard.type({ XK_Alt_L }, XK_c);
    keyboard.type({}, XK_Num_Lock);
    keyboard.type({ XK_Alt_L }, XK_c);
    keyboard.type({}, XK_Caps_Lock);
    keyboard.type({ XK_Alt_L }, XK_c);
    keyboard.type({}, XK_Num_Lock);
    EXPECT_TRUE(waitForKeys([this] { return pressed.size() == 3; }));
    EXPECT_EQ(pressed, (std::vector<std::uint32_t> { 105, 105, 105 }));
}

TEST_F(X11HotKeysTest, KeyGrabbedByAnotherClientIsAConflict)
{
    Keyboard other;
    const std::uint8_t c = keyboard.keycode(XK_c);
    const std::uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // The other client holds only the Caps Lock variant: the plain variant is granted to us first
    // and must be given back when the registration fails.
    xcb_generic_error_t* error = xcb_request_check(other.connection(),
        xcb_grab_key_checked(other.connection(), 0, other.root(), ctrlAlt | XCB_MOD_MASK_LOCK, c,
            XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    ASSERT_EQ(error, nullptr);

    const HotKeyRegistration refused = hotKeys.registerHotKey(keyC, option | command, { signature, 2 });
    EXPECT_EQ(refused.status, HotKeyStatus::conflict);
    EXPECT_EQ(refused.ref, 0u);

    Keyboard third;
    error = xcb_request_check(third.connection(),
        xcb_grab_key_checked(
            third.connection(), 0, third.root(), ctrlAlt, c, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    EXPECT_EQ(error, nullptr) << "the refused registration kept part of its grabs";
    std::free(error);
    xcb_ungrab_key(third.connection(), c, third.root(), ctrlAlt);
    xcb_ungrab_key(other.connection(), c, other.root(), ctrlAlt | XCB_MOD_MASK_LOCK);
    std::free(
        xcb_get_input_focus_reply(other.connection(), xcb_get_input_focus(other.connection()), nullptr));
    std::free(
        xcb_get_input_focus_reply(third.connection(), xcb_get_input_focus(third.connection()), nullptr));

    EXPECT_EQ(hotKeys.registerHotKey(keyC, option | command, { signature, 2 }).status, HotKeyStatus::ok);
}

TEST_F(X11HotKeysTest, OwnSecondRegistrationIsAConflictUntilTheFirstIsGivenBack)
{
    const HotKeyRegistration first = hotKeys.registerHotKey(keyC, option, { signature, 101 });
    ASSERT_EQ(first.status, HotKeyStatus::ok);
    EXPECT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 205 }).status, HotKeyStatus::conflict);
    EXPECT_EQ(hotKeys.registerHotKey(keyC, 0, { signature, 201 }).status, HotKeyStatus::ok);

    hotKeys.unregisterHotKey(first.ref);
    hotKeys.unregisterHotKey(first.ref); // a second time is ignored
    EXPECT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 205 }).status, HotKeyStatus::ok);
}

TEST_F(X11HotKeysTest, EachPressIsReportedOnceAndAGivenBackKeyNotAtAll)
{
    const HotKeyRegistration registration = hotKeys.registerHotKey(keyC, option, { signature, 105 });
    ASSERT_EQ(registration.status, HotKeyStatus::ok);
    const std::uint8_t c = keyboard.keycode(XK_c);

    keyboard.down(XK_Alt_L);
    keyboard.downKeycode(c);
    keyboard.upKeycode(c);
    keyboard.downKeycode(c);
    keyboard.upKeycode(c);
    keyboard.up(XK_Alt_L);
    flushWithMarker();
    EXPECT_EQ(pressed, (std::vector<std::uint32_t> { 105, 105 }));

    pressed.clear();
    hotKeys.unregisterHotKey(registration.ref);
    keyboard.type({ XK_Alt_L }, XK_c);
    flushWithMarker();
    EXPECT_TRUE(pressed.empty());
}

TEST_F(X11HotKeysTest, KeyCodesOutsideTheTableAreUnknown)
{
    EXPECT_EQ(hotKeys.registerHotKey(52, 0, { signature, 1 }).status, HotKeyStatus::unknownKey);
    EXPECT_EQ(hotKeys.registerHotKey(70000, 0, { signature, 1 }).status, HotKeyStatus::unknownKey);
    EXPECT_EQ(hotKeys.layoutCharacter(70000), std::nullopt);
}

TEST_F(X11HotKeysTest, LayoutCharacterFollowsTheCurrentLayout)
{
    ASSERT_TRUE(setLayout("us")) << "setxkbmap is needed";
    changedLayout = true;
    EXPECT_EQ(hotKeys.layoutCharacter(keyA), QStringLiteral("a"));
    EXPECT_EQ(hotKeys.layoutCharacter(key1), QStringLiteral("1"));
    EXPECT_EQ(hotKeys.layoutCharacter(27), QStringLiteral("-"));
    EXPECT_EQ(hotKeys.layoutCharacter(36), std::nullopt); // Return types nothing visible
    EXPECT_EQ(hotKeys.layoutCharacter(123), std::nullopt); // nor does an arrow

    // AZERTY: "1" is the shifted level of the key whose own character is "&".
    ASSERT_TRUE(setLayout("fr"));
    EXPECT_EQ(hotKeys.layoutCharacter(keyA), QStringLiteral("a"));
    EXPECT_EQ(hotKeys.layoutCharacter(keyQ), QStringLiteral("q"));
    EXPECT_EQ(hotKeys.layoutCharacter(key1), QStringLiteral("&"));

    // A Cyrillic layout has no Latin "c": the key at the same place types "с".
    ASSERT_TRUE(setLayout("ru"));
    EXPECT_EQ(hotKeys.layoutCharacter(keyC), QStringLiteral("\u0441"));
}

TEST_F(X11HotKeysTest, HotKeyWorksOnALayoutWithoutItsLatinLetter)
{
    ASSERT_TRUE(setLayout("ru")) << "setxkbmap is needed";
    changedLayout = true;
    ASSERT_EQ(hotKeys.registerHotKey(keyC, option, { signature, 101 }).status, HotKeyStatus::ok);
    keyboard.type({ XK_Alt_L }, XK_Cyrillic_es);
    ASSERT_TRUE(waitForKeys([this] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, std::vector<std::uint32_t> { 101 });
}

// Each choice of aim modifier, held with the keys a PC keyboard has for it, arms the aim (the
// flags the input backend reports say exactly that modifier) and brings the copy key pressed
// with it to the hot key the aim registers, on a keymap where the right Alt key is Alt_R and on
// one where it is AltGr (ISO_Level3_Shift). Keys by their evdev codes: left Alt 64, right Alt
// 108, left Ctrl 37, left Super 133.
TEST_F(X11HotKeysTest, EveryAimModifierAimsWhateverTheRightAltKeyIs)
{
    struct Keymap {
        const char* name;
        QStringList arguments;
    };
    const std::vector<Keymap> keymaps {
        { "right Alt is Alt_R",
            { QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-option"), QString() } },
        { "right Alt is AltGr",
            { QStringLiteral("-layout"), QStringLiteral("us"), QStringLiteral("-option"), QString(),
                QStringLiteral("-option"), QStringLiteral("lv3:ralt_switch") } },
    };
    constexpr std::uint8_t leftAlt = 64;
    constexpr std::uint8_t rightAlt = 108;
    constexpr std::uint8_t leftCtrl = 37;
    constexpr std::uint8_t leftSuper = 133;
    struct Choice {
        AimModifier modifier;
        std::vector<std::uint8_t> keys;
    };
    const std::vector<Choice> choices {
        { AimModifier::leftOption, { leftAlt } },
        { AimModifier::rightOption, { rightAlt } },
        { AimModifier::option, { leftAlt } },
        { AimModifier::option, { rightAlt } },
        { AimModifier::control, { leftSuper } },
        { AimModifier::optionCommand, { leftAlt, leftCtrl } },
        { AimModifier::controlOption, { leftSuper, leftAlt } },
    };
    changedLayout = true;
    for (const Keymap& keymap : keymaps) {
        SCOPED_TRACE(keymap.name);
        QProcess setxkbmap;
        setxkbmap.start(QStringLiteral("setxkbmap"), keymap.arguments);
        ASSERT_TRUE(setxkbmap.waitForFinished(10000) && setxkbmap.exitCode() == 0) << "setxkbmap is needed";
        // Made on the keymap as it is now.
        X11EventSystem input;
        X11HotKeys aimKeys;
        ASSERT_TRUE(input.isAvailable());
        std::optional<EventFlags> flags;
        const auto monitor = input.addGlobalMonitor(inputEventMask(InputEventType::flagsChanged),
            [&](const InputEvent& event) { flags = event.flags; });
        ASSERT_TRUE(monitor);
        std::vector<std::uint32_t> copies;
        aimKeys.setPressHandler([&](const HotKeyPress& press) { copies.push_back(press.id.id); });
        const std::optional<EventFlags> keyboardKeys = aimKeys.modifierKeys();
        ASSERT_TRUE(keyboardKeys);
        for (const Choice& choice : choices) {
            SCOPED_TRACE(std::string(RawValues<AimModifier>::values[std::size_t(choice.modifier)].second)
                + " by " + std::to_string(choice.keys.back()));
            EXPECT_EQ(missingKeys(choice.modifier, *keyboardKeys), std::nullopt);
            const HotKeyRegistration copy
                = aimKeys.registerHotKey(keyC, hotKeyModifiers(choice.modifier), { signature, 7 });
            ASSERT_EQ(copy.status, HotKeyStatus::ok);
            flags.reset();
            copies.clear();
            for (const std::uint8_t key : choice.keys) {
                keyboard.downKeycode(key);
            }
            EXPECT_TRUE(waitForKeys([&] { return flags && isAimModifierHeld(choice.modifier, *flags); }))
                << "flags " << std::hex << flags.value_or(0);
            keyboard.downKeycode(keyboard.keycode(XK_c));
            keyboard.upKeycode(keyboard.keycode(XK_c));
            for (auto key = choice.keys.rbegin(); key != choice.keys.rend(); ++key) {
                keyboard.upKeycode(*key);
            }
            EXPECT_TRUE(waitForKeys([&] { return !copies.empty(); })) << "the copy key never reached the aim";
            EXPECT_TRUE(waitForKeys([&] { return flags == EventFlags { 0 }; }));
            aimKeys.unregisterHotKey(copy.ref);
        }
        input.removeMonitor(*monitor);
    }
    QProcess reset;
    reset.start(QStringLiteral("setxkbmap"), keymaps.front().arguments);
    reset.waitForFinished(10000);
}

} // namespace
} // namespace plim
