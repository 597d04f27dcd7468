// The input backend on a real X server: raw-event monitors, modifier flags, synthetic keys into a
// GTK entry, the key-down tap's grab, scroll clicks and the mouse-moved nudge. Runs inside the
// virtual desktop (scripts/vdesk) with openbox.
#include "desktop/X11DesktopFixture.h"
#include "platform/linux/X11EventSystem.h"
#include "platform/linux/X11HotKeys.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

// Xlib's macros would break the headers above: it comes last.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plim {
namespace {

using x11test::run;
using x11test::waitFor;

constexpr std::uint16_t keyC = 8;
constexpr std::uint16_t keyV = 9;
constexpr std::uint16_t leftOptionKey = 58;

constexpr EventFlags independent(EventFlags flags)
{
    return flags & EventFlag::deviceIndependentMask;
}

bool setClipboard(const QString& text)
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i") });
    if (!xclip.waitForStarted(5000)) {
        return false;
    }
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(5000) && xclip.exitCode() == 0;
}

QString clipboard()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
        { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o") });
    if (!xclip.waitForFinished(5000)) {
        return {};
    }
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

QString activeWindowName()
{
    QProcess xdotool;
    xdotool.start(
        QStringLiteral("xdotool"), { QStringLiteral("getactivewindow"), QStringLiteral("getwindowname") });
    if (!xdotool.waitForFinished(5000)) {
        return {};
    }
    return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed();
}

bool xdotool(const QStringList& arguments)
{
    return run(QStringLiteral("xdotool"), arguments);
}

// Shows `edit` as a window of ours titled `title` and gives it the keyboard; whether Qt then says
// one of our windows has the focus.
bool showWithTheFocus(QLineEdit& edit, const QString& title)
{
    edit.setWindowTitle(title);
    edit.show();
    edit.activateWindow();
    xdotool({ QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"), title,
        QStringLiteral("windowactivate"), QStringLiteral("--sync") });
    return waitFor([&] { return QGuiApplication::focusWindow() != nullptr; });
}

// The user's keyboard, typing through XTest key by key: xdotool adds modifiers of its own to
// reach some keysyms, which would blur what a test of modifier sides sees.
class Keyboard {
public:
    Keyboard()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Keyboard()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    void press(KeySym keysym) { send(keysym, true); }
    void release(KeySym keysym) { send(keysym, false); }
    void tap(KeySym keysym)
    {
        press(keysym);
        release(keysym);
    }

private:
    void send(KeySym keysym, bool down)
    {
        ASSERT_NE(m_display, nullptr);
        const KeyCode keycode = XKeysymToKeycode(m_display, keysym);
        ASSERT_NE(keycode, 0);
        xcb_connection_t* connection = XGetXCBConnection(m_display);
        xcb_test_fake_input(
            connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        XcbSync(connection);
    }
    static void XcbSync(xcb_connection_t* connection)
    {
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }

    Display* m_display;
};

class X11InputTest : public x11test::X11DesktopFixture {
protected:
    void SetUp() override
    {
        X11DesktopFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        m_input = std::make_unique<X11EventSystem>();
        ASSERT_TRUE(m_input->isAvailable());
    }

    void TearDown() override
    {
        m_input.reset();
        X11DesktopFixture::TearDown();
    }

    // A GTK window with a text entry that has the keyboard focus.
    void startEntry()
    {
        QProcess* demo = m_demo
            = startClient(QStringLiteral("gtk3-demo"), { QStringLiteral("--run=entry_buffer") });
        // The window manager does not always give a new window the focus at once: ask for it
        // until the window has it.
        ASSERT_TRUE(waitFor([&] {
            xdotool({ QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Entry Buffer$"),
                QStringLiteral("windowactivate") });
            return activeWindowName() == QLatin1String("Entry Buffer");
        })) << "the entry demo did not come to the front; active: "
            << activeWindowName().toStdString() << ", demo "
            << (demo->state() == QProcess::Running ? "running" : "gone: ")
            << demo->readAllStandardError().toStdString();
    }

    // What the entry holds, read by selecting and copying it: the clipboard is set to a marker
    // first, so an empty entry (which copies nothing) reads back as the marker.
    QString entryText()
    {
        EXPECT_TRUE(setClipboard(QStringLiteral("<marker>")));
        EXPECT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c") }));
        QString text;
        waitFor(
            [&] {
                text = clipboard();
                return text != QLatin1String("<marker>");
            },
            3000);
        return text;
    }

    std::unique_ptr<X11EventSystem> m_input;
    QProcess* m_demo = nullptr; // the last entry demo started; the fixture deletes it
};

TEST_F(X11InputTest, GlobalMonitorSeesKeysPressedThroughXTest)
{
    std::vector<InputEvent> seen;
    const auto token = m_input->addGlobalMonitor(
        inputEventMask(InputEventType::keyDown, InputEventType::keyUp, InputEventType::flagsChanged),
        [&](const InputEvent& event) { seen.push_back(event); });
    ASSERT_TRUE(token);

    Keyboard keyboard;
    keyboard.press(XK_Alt_L);
    keyboard.tap(XK_c);
    keyboard.release(XK_Alt_L);
    ASSERT_TRUE(waitFor([&] { return seen.size() >= 4; })) << seen.size() << " events seen";

    ASSERT_EQ(seen.size(), 4u) << [&] {
        QString all;
        for (const InputEvent& e : seen) {
            all += QString("(%1 %2 %3) ").arg(int(e.type)).arg(e.keyCode).arg(e.flags, 0, 16);
        }
        return all.toStdString();
    }();
    EXPECT_EQ(seen[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(seen[0].keyCode, leftOptionKey);
    EXPECT_EQ(seen[0].flags, EventFlag::alt | EventFlag::leftAlt);
    EXPECT_EQ(seen[1].type, InputEventType::keyDown);
    EXPECT_EQ(seen[1].keyCode, keyC);
    EXPECT_EQ(seen[1].flags, EventFlag::alt | EventFlag::leftAlt);
    EXPECT_FALSE(seen[1].isRepeat);
    EXPECT_EQ(seen[2].type, InputEventType::keyUp);
    EXPECT_EQ(seen[2].keyCode, keyC);
    EXPECT_EQ(seen[3].type, InputEventType::flagsChanged);
    EXPECT_EQ(seen[3].flags, EventFlags { 0 });

    // The key went down after the backend started; no wheel has turned since then.
    const auto sinceKey = m_input->secondsSinceLastEvent(InputEventType::keyDown);
    const auto sinceWheel = m_input->secondsSinceLastEvent(InputEventType::scrollWheel);
    ASSERT_TRUE(sinceKey && sinceWheel);
    EXPECT_LT(*sinceKey, *sinceWheel);

    m_input->removeMonitor(*token);
    keyboard.tap(XK_c);
    // The key seen by a second monitor marks the point where the first would have had it too.
    bool marker = false;
    ASSERT_TRUE(m_input->addGlobalMonitor(
        inputEventMask(InputEventType::keyUp), [&](const InputEvent&) { marker = true; }));
    keyboard.tap(XK_c);
    ASSERT_TRUE(waitFor([&] { return marker; }));
    EXPECT_EQ(seen.size(), 4u);
}

struct FlagsCase {
    const char* name;
    KeySym key;
    EventFlags expected;
};

class X11InputFlagsTest : public X11InputTest, public testing::WithParamInterface<FlagsCase> { };

TEST_P(X11InputFlagsTest, ModifierFlagsReadBackWithTheirSide)
{
    const FlagsCase& c = GetParam();
    Keyboard keyboard;
    keyboard.press(c.key);
    const auto held = m_input->modifierFlags();
    keyboard.release(c.key);
    EXPECT_EQ(held, c.expected);
    EXPECT_EQ(m_input->modifierFlags(), EventFlags { 0 });
}

INSTANTIATE_TEST_SUITE_P(Keys, X11InputFlagsTest,
    testing::Values(FlagsCase { "Shift_R", XK_Shift_R, EventFlag::shift | EventFlag::rightShift },
        FlagsCase { "Control_L", XK_Control_L, EventFlag::control | EventFlag::leftControl },
        FlagsCase { "Control_R", XK_Control_R, EventFlag::control | EventFlag::rightControl },
        FlagsCase { "Alt_L", XK_Alt_L, EventFlag::alt | EventFlag::leftAlt },
        FlagsCase { "Super_L", XK_Super_L, EventFlag::super | EventFlag::leftSuper }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11InputTest, PostedCommandVPastesIntoAGtkEntryWhileTheUserHoldsAlt)
{
    startEntry();
    ASSERT_TRUE(setClipboard(QStringLiteral("plim-paste-1")));
    ASSERT_TRUE(xdotool({ QStringLiteral("keydown"), QStringLiteral("Alt_L") }));

    EXPECT_TRUE(m_input->postKeyEvent(
        keyV, KeyDirection::down, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_TRUE(m_input->postKeyEvent(
        keyV, KeyDirection::up, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    // Alt is the user's again, and Ctrl is not left behind.
    EXPECT_EQ(independent(m_input->modifierFlags().value_or(~EventFlags { 0 })), EventFlag::alt);

    ASSERT_TRUE(xdotool({ QStringLiteral("keyup"), QStringLiteral("Alt_L") }));
    EXPECT_EQ(entryText(), QStringLiteral("plim-paste-1"));
}

TEST_F(X11InputTest, KeyDownTapSeesCommandVAndPassesOrSwallowsIt)
{
    struct TapCase {
        const char* name;
        TapDisposition disposition;
        const char* entryAfter;
    };
    // One suite for both, so that the window manager of this suite serves them.
    const TapCase cases[] = {
        { "pass", TapDisposition::pass, "tappedz" },
        { "swallow", TapDisposition::swallow, "z" },
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.name);
        startEntry();
        ASSERT_TRUE(setClipboard(QStringLiteral("tapped")));
        std::vector<InputEvent> seen;
        const auto tap = m_input->addKeyDownTap(keyV, EventFlag::control, [&](InputEvent& event) {
            seen.push_back(event);
            return c.disposition;
        });
        ASSERT_TRUE(tap);

        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("ctrl+v") }));
        ASSERT_TRUE(waitFor([&] { return !seen.empty(); }));
        // Another key, never grabbed, ends what the entry receives.
        ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("z") }));
        m_input->removeTap(*tap);

        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].keyCode, keyV);
        EXPECT_EQ(independent(seen[0].flags), EventFlag::control);
        EXPECT_FALSE(seen[0].isRepeat);
        EXPECT_EQ(entryText(), QString::fromLatin1(c.entryAfter));
        // End the demo so that the next case's window is the only one.
        m_demo->kill();
        m_demo->waitForFinished(5000);
    }
}

// A query that waits for its reply reads the grabbed key's press off the connection along with
// the reply, where the socket no longer shows it: the tap must hear of it all the same, at once,
// or the keyboard stays frozen until some other event happens to come in.
TEST_F(X11InputTest, KeyDownTapHearsAPressThatAQueryReadAlongWithItsReply)
{
    std::vector<InputEvent> seen;
    const auto tap = m_input->addKeyDownTap(keyV, EventFlag::control, [&](InputEvent& event) {
        seen.push_back(event);
        return TapDisposition::pass;
    });
    ASSERT_TRUE(tap);
    Keyboard keyboard;
    keyboard.press(XK_Control_L);
    // Sent and processed before the query below: the press is on its way to us ahead of the reply.
    keyboard.press(XK_v);
    EXPECT_TRUE(m_input->modifierFlags().has_value());
    EXPECT_TRUE(waitFor([&] { return !seen.empty(); }, 3000)) << "the tap never heard of the press";
    keyboard.release(XK_v);
    keyboard.release(XK_Control_L);
    m_input->removeTap(*tap);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(independent(seen[0].flags), EventFlag::control);
}

TEST_F(X11InputTest, KeyDownTapIsRefusedWhileAnotherClientHoldsTheKey)
{
    X11HotKeys other;
    ASSERT_EQ(other.registerHotKey(keyV, 0x100, HotKeyID { 1, 1 }).status, HotKeyStatus::ok);
    EXPECT_EQ(
        m_input->addKeyDownTap(keyV, EventFlag::control, [](InputEvent&) { return TapDisposition::pass; }),
        std::nullopt);
    EXPECT_FALSE(m_input->addScrollWheelTap([](InputEvent&) { return TapDisposition::pass; }));
    EXPECT_FALSE(m_input->supports(EventCapability::scrollWheelTap));
}

// A window of the test's own that counts the wheel clicks it receives and, once focused, the keys.
class WheelWindow {
public:
    // What the window heard, as an application hears it: the event's type, its key or button, and
    // the modifiers down at the time.
    struct Heard {
        int type = 0;
        int detail = 0;
        std::uint16_t state = 0;
    };

    WheelWindow()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const std::uint32_t values[]
            = { 1, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE };
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 200, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
            values);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~WheelWindow() { xcb_disconnect(m_connection); }

    void focus()
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The buttons pressed in the window so far.
    std::vector<int> buttons()
    {
        std::vector<int> pressed;
        for (const Heard& each : heard()) {
            if (each.type == XCB_BUTTON_PRESS) {
                pressed.push_back(each.detail);
            }
        }
        return pressed;
    }

    const std::vector<Heard>& heard()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const int type = event->response_type & 0x7f;
            if (type == XCB_BUTTON_PRESS || type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                // Key and button events share their layout.
                const auto* input = reinterpret_cast<xcb_key_press_event_t*>(event);
                m_heard.push_back(Heard { type, input->detail, input->state });
            }
            free(event);
        }
        return m_heard;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window = 0;
    std::vector<Heard> m_heard;
};

TEST_F(X11InputTest, PostedScrollReachesTheWindowUnderThePointerInWholeClicks)
{
    WheelWindow window;
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100") }));
    const auto post = [&](ScrollUnit unit, std::int32_t vertical, std::int32_t horizontal) {
        return m_input->postScrollWheel(unit, vertical, horizontal, Point { 100, 100 }, 0,
            EventSourceState::privateState, EventTapLocation::hid);
    };

    EXPECT_TRUE(post(ScrollUnit::line, -2, 0));
    EXPECT_TRUE(post(ScrollUnit::pixel, 30, 0)); // not a click yet
    EXPECT_TRUE(post(ScrollUnit::pixel, 30, 0)); // 60 pixels: one click up, 20 wait
    EXPECT_TRUE(post(ScrollUnit::line, 0, 1));
    const std::vector<int> expected { 5, 5, 4, 6 };
    EXPECT_TRUE(waitFor([&] { return window.buttons().size() >= expected.size(); }));
    EXPECT_EQ(window.buttons(), expected);
}

// Alt, held by the user, is let go for an event the program posts: the window must hear a key go
// down between Alt's going down and its first letting go, or it takes that for a tap of Alt alone.
void expectNoTapOfAltAlone(const std::vector<WheelWindow::Heard>& heard)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const KeyCode alt = XKeysymToKeycode(display, XK_Alt_L);
    XCloseDisplay(display);
    const auto down = std::find_if(heard.begin(), heard.end(),
        [&](const WheelWindow::Heard& each) { return each.type == XCB_KEY_PRESS && each.detail == alt; });
    ASSERT_NE(down, heard.end());
    const auto up = std::find_if(down, heard.end(),
        [&](const WheelWindow::Heard& each) { return each.type == XCB_KEY_RELEASE && each.detail == alt; });
    ASSERT_NE(up, heard.end()) << "Alt was never let go";
    EXPECT_TRUE(std::any_of(down, up,
        [&](const WheelWindow::Heard& each) { return each.type == XCB_KEY_PRESS && each.detail != alt; }))
        << "Alt went down and up with no key between: a tap of Alt alone";
}

// With Alt held, a wheel click goes without it (an application takes Alt+wheel for another
// command), and the application hears no tap of Alt alone either (a browser shows its menu bar at
// that, moving the page under the pointer): a key that types nothing goes down and up before Alt
// is let go. None of it reaches the program's own monitors: the user did none of it.
TEST_F(X11InputTest, AWheelClickUnderAHeldAltGoesWithoutItAndTapsNoAltAlone)
{
    WheelWindow window;
    window.focus();
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100") }));
    std::vector<InputEvent> monitored;
    ASSERT_TRUE(m_input->addGlobalMonitor(
        inputEventMask(InputEventType::keyDown, InputEventType::keyUp, InputEventType::flagsChanged),
        [&](const InputEvent& event) { monitored.push_back(event); }));
    Keyboard keyboard;
    keyboard.press(XK_Alt_L);
    ASSERT_TRUE(waitFor([&] { return !monitored.empty(); })) << "the monitor never heard Alt go down";
    monitored.clear();

    EXPECT_TRUE(m_input->postScrollWheel(ScrollUnit::line, -1, 0, Point { 100, 100 }, 0,
        EventSourceState::privateState, EventTapLocation::hid));
    ASSERT_TRUE(waitFor([&] { return window.buttons().size() == 1; }));
    keyboard.release(XK_Alt_L);
    ASSERT_TRUE(waitFor([&] { return window.heard().back().type == XCB_KEY_RELEASE; }));

    const std::vector<WheelWindow::Heard> heard = window.heard();
    const auto click = std::find_if(
        heard.begin(), heard.end(), [](const WheelWindow::Heard& each) { return each.type == XCB_BUTTON_PRESS; });
    ASSERT_NE(click, heard.end());
    EXPECT_EQ(click->state & XCB_MOD_MASK_1, 0) << "the click went with Alt";
    expectNoTapOfAltAlone(heard);
    // Then the user lets go of Alt: the only key the monitors hear.
    ASSERT_TRUE(waitFor([&] { return !monitored.empty(); }));
    waitFor([&] { return monitored.size() > 1; }, 300);
    ASSERT_EQ(monitored.size(), 1u) << "a key of the click's reached the monitors";
    EXPECT_EQ(monitored[0].type, InputEventType::flagsChanged);
    EXPECT_EQ(monitored[0].flags & EventFlag::alt, 0u);
}

// The same for a posted Ctrl+V: Alt is let go for it, but not as a tap of Alt alone.
TEST_F(X11InputTest, APostedKeyUnderAHeldAltTapsNoAltAlone)
{
    WheelWindow window;
    window.focus();
    Keyboard keyboard;
    keyboard.press(XK_Alt_L);
    EXPECT_TRUE(m_input->postKeyEvent(
        keyV, KeyDirection::down, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_TRUE(m_input->postKeyEvent(
        keyV, KeyDirection::up, EventFlag::control, EventSourceState::privateState, EventTapLocation::hid));
    keyboard.release(XK_Alt_L);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<WheelWindow::Heard>& heard = window.heard();
        return std::count_if(heard.begin(), heard.end(), [](const WheelWindow::Heard& each) {
            return each.type == XCB_KEY_RELEASE && (each.state & XCB_MOD_MASK_1) != 0;
        }) >= 2;
    })) << "the window never heard Alt let go twice";
    expectNoTapOfAltAlone(window.heard());
}

// The poster keeps the keyboard's map between posts: once the keys are mapped anew, a posted key
// goes down on the key that types it now, not on the one that typed it before.
TEST_F(X11InputTest, APostedKeyFollowsTheKeyboardMappedAnew)
{
    std::vector<InputEvent> seen;
    ASSERT_TRUE(m_input->addGlobalMonitor(
        inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) { seen.push_back(event); }));
    const auto post = [&] {
        seen.clear();
        EXPECT_TRUE(m_input->postKeyEvent(
            keyC, KeyDirection::down, 0, EventSourceState::privateState, EventTapLocation::hid));
        EXPECT_TRUE(m_input->postKeyEvent(
            keyC, KeyDirection::up, 0, EventSourceState::privateState, EventTapLocation::hid));
        return waitFor([&] { return !seen.empty(); });
    };
    // The first post reads the map.
    ASSERT_TRUE(post());
    ASSERT_EQ(seen.front().keyCode, keyC);

    // C moves to a key that typed nothing, and its old key types nothing.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const std::uint8_t first = setup->min_keycode;
    const std::uint8_t count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, first, count), nullptr),
        &std::free);
    ASSERT_TRUE(mapping);
    const int perKey = mapping->keysyms_per_keycode;
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const auto symsOf = [&](std::uint8_t keycode) {
        const xcb_keysym_t* at = keysyms + std::ptrdiff_t(keycode - first) * perKey;
        return std::vector<xcb_keysym_t>(at, at + perKey);
    };
    std::uint8_t oldKey = 0;
    std::uint8_t newKey = 0;
    for (int keycode = setup->max_keycode; keycode >= first; --keycode) {
        const std::vector<xcb_keysym_t> syms = symsOf(std::uint8_t(keycode));
        if (!syms.empty() && syms.front() == XK_c) {
            oldKey = std::uint8_t(keycode);
        }
        if (newKey == 0 && std::all_of(syms.begin(), syms.end(), [](xcb_keysym_t sym) { return sym == 0; })) {
            newKey = std::uint8_t(keycode);
        }
    }
    ASSERT_NE(oldKey, 0);
    ASSERT_NE(newKey, 0);
    const std::vector<xcb_keysym_t> oldSyms = symsOf(oldKey);
    const std::vector<xcb_keysym_t> none(std::size_t(perKey), 0);
    const auto setKey = [&](std::uint8_t keycode, const std::vector<xcb_keysym_t>& syms) {
        xcb_change_keyboard_mapping(connection, 1, keycode, std::uint8_t(perKey), syms.data());
    };
    setKey(oldKey, none);
    setKey(newKey, oldSyms);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    // The news has reached the backend once a press of the new key reads as C.
    const bool remapped = waitFor([&] {
        seen.clear();
        xcb_test_fake_input(connection, XCB_KEY_PRESS, newKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, newKey, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        return waitFor([&] { return !seen.empty(); }, 500) && seen.front().keyCode == keyC;
    });
    const bool posted = remapped && post();
    const std::uint16_t postedKey = posted ? seen.front().keyCode : InputEvent::unknownKeyCode;

    setKey(newKey, none);
    setKey(oldKey, oldSyms);
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    XCloseDisplay(display);

    ASSERT_TRUE(remapped) << "the backend never heard of the new mapping";
    ASSERT_TRUE(posted) << "the posted key was never seen";
    EXPECT_EQ(postedKey, keyC);
}

TEST_F(X11InputTest, MouseMovedNudgeIsSeenAndLeavesThePointerWhereItWas)
{
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("240") }));
    ASSERT_TRUE(waitFor([&] { return m_input->pointerLocation() == Point { 300, 240 }; }));
    int moves = 0;
    ASSERT_TRUE(m_input->addGlobalMonitor(inputEventMask(InputEventType::mouseMoved),
        [&](const InputEvent& event) { moves += event.type == InputEventType::mouseMoved ? 1 : 0; }));

    EXPECT_TRUE(
        m_input->postMouseMoved(Point { 300, 240 }, EventSourceState::privateState, EventTapLocation::hid));
    EXPECT_TRUE(waitFor([&] { return moves > 0; }));
    EXPECT_EQ(m_input->pointerLocation(), (Point { 300, 240 }));
}

TEST_F(X11InputTest, HandlersAreToldTheBatchsPlaceAndAnyoneElseThePointersNow)
{
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("240") }));
    ASSERT_TRUE(waitFor([&] { return m_input->pointerLocation() == Point { 300, 240 }; }));
    std::optional<Point> toldInHandler;
    bool movesItself = false;
    std::optional<Point> toldAfterOwnMove;
    ASSERT_TRUE(m_input->addGlobalMonitor(inputEventMask(InputEventType::mouseMoved), [&](const InputEvent&) {
        toldInHandler = m_input->pointerLocation();
        if (movesItself) {
            movesItself = false;
            m_input->postMouseMoved(Point { 420, 330 }, EventSourceState::privateState, EventTapLocation::hid);
            toldAfterOwnMove = m_input->pointerLocation();
        }
    }));
    EXPECT_TRUE(
        m_input->postMouseMoved(Point { 350, 260 }, EventSourceState::privateState, EventTapLocation::hid));
    ASSERT_TRUE(waitFor([&] { return toldInHandler == Point { 350, 260 }; }));

    // A warp makes no event: after the batch the pointer is asked again.
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("380"), QStringLiteral("280") }));
    EXPECT_EQ(m_input->pointerLocation(), (Point { 380, 280 }));

    // A handler that moves the pointer itself is told where it went.
    movesItself = true;
    EXPECT_TRUE(
        m_input->postMouseMoved(Point { 360, 270 }, EventSourceState::privateState, EventTapLocation::hid));
    ASSERT_TRUE(waitFor([&] { return toldAfterOwnMove.has_value(); }));
    EXPECT_EQ(toldAfterOwnMove, (Point { 420, 330 }));
}

// A busy program reads a key late, when the pointer has gone on: the key is still told where it
// went down. The test's thread plays the busy main thread: it reads nothing while xdotool runs.
TEST_F(X11InputTest, AKeyReadLateIsToldWhereItWentDown)
{
    std::vector<InputEvent> seen;
    ASSERT_TRUE(m_input->addGlobalMonitor(
        inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) { seen.push_back(event); }));
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("240"),
        QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("key"), QStringLiteral("x"),
        QStringLiteral("sleep"), QStringLiteral("0.2"), QStringLiteral("mousemove"), QStringLiteral("500"),
        QStringLiteral("400") }));
    ASSERT_TRUE(waitFor([&] { return !seen.empty(); }));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].location, (Point { 300, 240 }));
    // The pointer had indeed gone on before the key was read.
    EXPECT_EQ(m_input->pointerLocation(), (Point { 500, 400 }));
}

// How the screens might map the root window's pixels to points: as they are, from a first
// monitor that does not sit at the corner, and at twice the density.
struct MappingCase {
    const char* name;
    QPointF corner;
    double scale;
};

class X11InputMappingTest : public X11InputTest, public testing::WithParamInterface<MappingCase> {
protected:
    void SetUp() override
    {
        X11DesktopFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        const MappingCase& c = GetParam();
        X11PointMapping mapping;
        mapping.toAccessibility = [c](QPointF native) {
            return Point { (native.x() - c.corner.x()) / c.scale, (native.y() - c.corner.y()) / c.scale };
        };
        mapping.toNative
            = [c](Point point) { return QPointF(point.x * c.scale + c.corner.x(), point.y * c.scale + c.corner.y()); };
        m_input = std::make_unique<X11EventSystem>(QByteArray(), mapping);
        ASSERT_TRUE(m_input->isAvailable());
    }
};

TEST_P(X11InputMappingTest, AClickOnOurOwnWindowIsNotTheGlobalMonitorsButOneOutsideItIs)
{
    QWidget window(nullptr, Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    window.setGeometry(200, 200, 200, 150);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.windowHandle() != nullptr && window.windowHandle()->isExposed(); }));

    std::vector<InputEvent> seen;
    ASSERT_TRUE(m_input->addGlobalMonitor(inputEventMask(InputEventType::leftMouseDown),
        [&](const InputEvent& event) { seen.push_back(event); }));
    // The click inside is near the corner, where a location taken without its mapping misses the
    // window. The backend has judged it once it counts it (no key has gone down since it started).
    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("210"), QStringLiteral("210"),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitFor([&] {
        return m_input->secondsSinceLastEvent(InputEventType::leftMouseDown)
            < m_input->secondsSinceLastEvent(InputEventType::keyDown);
    }));
    EXPECT_TRUE(seen.empty()) << "the click on our own window reached the global monitor";

    ASSERT_TRUE(xdotool({ QStringLiteral("mousemove"), QStringLiteral("600"), QStringLiteral("450"),
        QStringLiteral("click"), QStringLiteral("1") }));
    ASSERT_TRUE(waitFor([&] { return !seen.empty(); }));
    const MappingCase& c = GetParam();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].location, (Point { (600 - c.corner.x()) / c.scale, (450 - c.corner.y()) / c.scale }));
}

INSTANTIATE_TEST_SUITE_P(Table, X11InputMappingTest,
    testing::Values(MappingCase { "native", QPointF(0, 0), 1 }, MappingCase { "shifted", QPointF(60, 40), 1 },
        MappingCase { "dense", QPointF(0, 0), 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(X11InputTest, LocalMonitorSeesOurWindowsKeysAndMaySwallowThem)
{
    QLineEdit edit;
    ASSERT_TRUE(showWithTheFocus(edit, QStringLiteral("plim local keys")))
        << QGuiApplication::platformName().toStdString() << " active: " << activeWindowName().toStdString();

    constexpr std::uint16_t keyX = 7;
    std::vector<std::uint16_t> local;
    std::vector<std::uint16_t> global;
    ASSERT_TRUE(
        m_input->addLocalMonitor(inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) {
            local.push_back(event.keyCode);
            return event.keyCode == keyX ? std::nullopt : std::optional(event);
        }));
    ASSERT_TRUE(m_input->addGlobalMonitor(inputEventMask(InputEventType::keyDown),
        [&](const InputEvent& event) { global.push_back(event.keyCode); }));

    Keyboard keyboard;
    keyboard.tap(XK_x);
    keyboard.tap(XK_y);
    ASSERT_TRUE(waitFor([&] { return edit.text() == QLatin1String("y"); })) << edit.text().toStdString();
    EXPECT_EQ(local, (std::vector<std::uint16_t> { keyX, 16 }));
    // Keys addressed to this program are not the global monitors' business.
    EXPECT_TRUE(global.empty());
}

// A key pressed the moment another window took the focus from ours is that window's: Qt lets
// go of its focus window only a while later, and the key must not wait for it or be lost.
TEST_F(X11InputTest, AKeyRightAfterAnotherWindowTookOurFocusIsTheGlobalMonitors)
{
    const std::uint32_t other = createWindow({ .geometry = QRect(500, 300, 200, 120), .title = "plim other window" });
    QLineEdit edit;
    ASSERT_TRUE(showWithTheFocus(edit, QStringLiteral("plim focus leaves")))
        << " active: " << activeWindowName().toStdString();

    constexpr std::uint16_t keyX = 7;
    std::vector<std::uint16_t> local;
    std::vector<std::uint16_t> global;
    ASSERT_TRUE(
        m_input->addLocalMonitor(inputEventMask(InputEventType::keyDown), [&](const InputEvent& event) {
            local.push_back(event.keyCode);
            return std::optional(event);
        }));
    ASSERT_TRUE(m_input->addGlobalMonitor(inputEventMask(InputEventType::keyDown),
        [&](const InputEvent& event) { global.push_back(event.keyCode); }));

    // The focus moves and the key follows at once, with nothing in between for Qt to catch up.
    ASSERT_TRUE(xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(other) }));
    Keyboard keyboard;
    keyboard.tap(XK_x);
    // Judged once its release is counted (no mouse button has gone down since the backend started).
    ASSERT_TRUE(waitFor([&] {
        return m_input->secondsSinceLastEvent(InputEventType::keyUp)
            < m_input->secondsSinceLastEvent(InputEventType::otherMouseDown);
    }));
    EXPECT_EQ(global, (std::vector<std::uint16_t> { keyX }));
    EXPECT_TRUE(local.empty());
}

} // namespace
} // namespace plim
