// The main road on a real X server, driven only from outside the program: the project's Qt
// sample shows a label, xdotool holds the aim modifier over it and presses the copy key, xclip
// reads the clipboard, the history is read from the database file and the preview panel from
// the accessibility bus. Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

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

// The same road with the right Alt key as the aim modifier, held as a user holds it: the key
// that xdotool presses for Alt_R is the keyboard's right Alt (keycode 108 on the virtual desktop).
TEST_F(MainRoadDesktopTest, TheRightAltKeyAimsWhenItIsTheAimModifier)
{
    QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.mac.json"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
    settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" },
        "onboarding.permissionsCompleted": { "type": "bool", "value": true },
        "onboarding.completed": { "type": "bool", "value": true },
        "shortcut.aim.modifier": { "type": "string", "value": "rightOption" } })");
    settings.close();
    startQtSample();
    launch();

    ASSERT_TRUE(test::xdotool({ QStringLiteral("mousemove"), QStringLiteral("125"), QStringLiteral("116"),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keydown"), QStringLiteral("Alt_R"),
        QStringLiteral("sleep"), QStringLiteral("0.6"), QStringLiteral("key"), QStringLiteral("c"),
        QStringLiteral("sleep"), QStringLiteral("0.3"), QStringLiteral("keyup"), QStringLiteral("Alt_R") }));
    const QString text = test::waitForContextText();
    EXPECT_TRUE(text.contains(QStringLiteral("\"Sample label\""))) << "the clipboard holds: " << text.toStdString()
                                                                    << "\nlog:\n" << programErrors().toStdString();
}

} // namespace
} // namespace plim
