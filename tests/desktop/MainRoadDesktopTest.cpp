// The main road on a real X server, driven only from outside the program: the project's Qt
// sample shows a label, xdotool holds the aim modifier over it and presses the copy key, xclip
// reads the clipboard, the history is read from the database file and the preview panel from
// the accessibility bus. Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace plim {
namespace {

using test::aimAndPress;
using test::clipboardText;
using test::waitFor;

using MainRoadDesktopTest = test::PlimProgramFixture;

TEST_F(MainRoadDesktopTest, TheCopyKeyOverALabelCopiesItsTextWithTheContext)
{
    startQtSample();
    launch();

    // The label is the first widget of the sample window, placed at (100, 100). Alt is the aim
    // modifier (left Option) and C the copy key.
    ASSERT_TRUE(aimAndPress(125, 116, QStringLiteral("c")));

    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(QStringLiteral("[/Context]"))) << "the clipboard holds: " << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Context]\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Plim Qt Sample"))) << text.toStdString();
    // The preview panel shows what was plimmed, below the label it hangs from; it goes by
    // itself a few seconds later.
    std::optional<Rect> panel;
    EXPECT_TRUE(waitFor([&] {
        return (panel = shownWindowWith(QStringLiteral("Sample label"))).has_value();
    })) << "no preview panel showed the plim";
    if (panel) {
        EXPECT_GT(panel->minY(), 116.0) << "the panel covers the label it hangs from";
    }
    EXPECT_TRUE(recordsTextWith(QStringLiteral("Sample label"))) << "the plim never reached the history";
}

// Presses (or lets go of) one key of the keyboard by its X key code, through XTest, as the key
// itself does: xdotool, asked for Alt_R, holds the left Alt key as well, which no user does.
bool pressKeycode(std::uint8_t keycode, bool down)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_void_cookie_t sent = xcb_test_fake_input_checked(
        connection, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_generic_error_t* error = xcb_request_check(connection, sent);
    std::free(error);
    xcb_disconnect(connection);
    return error == nullptr;
}

// The same road with the right Alt key alone as the aim modifier (keycode 108, Alt_R on the
// virtual desktop's keymap).
TEST_F(MainRoadDesktopTest, TheRightAltKeyAimsWhenItIsTheAimModifier)
{
    constexpr std::uint8_t rightAlt = 108;
    QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.Plim.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
        "onboarding.permissionsCompleted": { "type": "bool", "value": true },
        "onboarding.completed": { "type": "bool", "value": true },
        "shortcut.aim.modifier": { "type": "string", "value": "rightOption" } })");
    settings.close();
    startQtSample();
    launch();

    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("125"), QStringLiteral("116"),
        QStringLiteral("sleep"), QStringLiteral("0.3") }));
    ASSERT_TRUE(pressKeycode(rightAlt, true));
    const bool copied = test::xdotool({ QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"),
        QStringLiteral("c"), QStringLiteral("sleep"), QStringLiteral("0.3") });
    ASSERT_TRUE(pressKeycode(rightAlt, false));
    ASSERT_TRUE(copied);
    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << "the clipboard holds: " << text.toStdString()
                                                                    << "\nlog:\n" << programErrors().toStdString();
}

} // namespace
} // namespace plim
