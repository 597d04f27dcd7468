// The view kits as a screen reader meets them: a settings card's switches and the choice tiles
// of a window of our own (PlimKitSample) read back over the accessibility bus with their roles,
// names and states, and a tile chosen with the keyboard from outside the program. Runs inside the
// virtual desktop (scripts/vdesk); the keyboard part needs its window manager (openbox).
#include "AtspiDesktopFixture.h"
#include "PlimProgramFixture.h"
#include "X11DesktopFixture.h"

namespace plim {
namespace {

using namespace atspitest;

const QString sampleTitle = QStringLiteral("Plim Kit Sample");

class KitDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (scripts/vdesk): no X display";
        }
        backend = makeBackend();
        if (!backend->isProcessTrusted()) {
            GTEST_SKIP() << "needs the accessibility bus of the virtual desktop";
        }
        app = std::make_unique<atspitest::RunningApplication>(QStringLiteral(PLIM_KIT_SAMPLE), QStringList {});
        window = app->waitForWindow(*backend, sampleTitle);
        ASSERT_TRUE(window) << "the kit sample never showed on the accessibility bus";
    }

    AXUIElement find(const QString& role, const QString& title)
    {
        const std::optional<AXUIElement> found
            = findElement(*backend, *window, withRole(*backend, role, title));
        EXPECT_TRUE(found) << role.toStdString() << " " << title.toStdString();
        return found.value_or(AXUIElement());
    }

    std::optional<double> number(const AXUIElement& element, const QString& attribute)
    {
        const AXResult<AXValue> value = backend->copyAttributeValue(element, attribute);
        return value.ok() ? value->asNumber() : std::nullopt;
    }

    std::optional<bool> flag(const AXUIElement& element, const QString& attribute)
    {
        const AXResult<AXValue> value = backend->copyAttributeValue(element, attribute);
        return value.ok() ? value->asBool() : std::nullopt;
    }

    std::unique_ptr<AtspiAccessibility> backend;
    std::unique_ptr<atspitest::RunningApplication> app;
    std::optional<AXUIElement> window;
};

TEST_F(KitDesktopTest, SettingsCardReadsAsHeadedSwitchesWithTheirStates)
{
    const AXUIElement pane = find(QStringLiteral("AXHeading"), QStringLiteral("Plimming"));
    EXPECT_FALSE(pane.isNull());
    // The group's title is read as written, though it shows in capitals.
    const AXUIElement group = find(QStringLiteral("AXHeading"), QStringLiteral("Feedback"));
    EXPECT_FALSE(group.isNull());

    const AXUIElement preview = find(QStringLiteral("AXCheckBox"), QStringLiteral("Show a preview"));
    const AXUIElement sound = find(QStringLiteral("AXCheckBox"), QStringLiteral("Play a sound"));
    EXPECT_EQ(number(preview, QStringLiteral("AXValue")), 1.0);
    EXPECT_EQ(number(sound, QStringLiteral("AXValue")), 0.0);
    EXPECT_EQ(flag(preview, QStringLiteral("AXEnabled")), true);
    // The row's title and detail are elements of their own beside the switch.
    const std::optional<AXUIElement> detail = findElement(*backend, *window, [&](const AXUIElement& element) {
        return stringOf(*backend, element, QStringLiteral("AXValue"))
            == QStringLiteral("A short click after each plim.");
    });
    EXPECT_TRUE(detail);
}

TEST_F(KitDesktopTest, ChoiceTilesReadAsOneRadioOrCheckboxEach)
{
    const AXUIElement leftAlt = find(QStringLiteral("AXRadioButton"), QStringLiteral("Left Alt"));
    const AXUIElement control
        = find(QStringLiteral("AXRadioButton"), QStringLiteral("Control, Alt stays free everywhere."));
    const AXUIElement mouse = find(QStringLiteral("AXCheckBox"), QStringLiteral("Mouse"));
    EXPECT_EQ(number(leftAlt, QStringLiteral("AXValue")), 1.0);
    EXPECT_EQ(flag(leftAlt, QStringLiteral("AXSelected")), true);
    EXPECT_EQ(number(control, QStringLiteral("AXValue")), 0.0);
    EXPECT_EQ(flag(control, QStringLiteral("AXSelected")), false);
    EXPECT_EQ(number(mouse, QStringLiteral("AXValue")), 0.0);
    // A tile is one element: its title and detail are not read again inside it.
    EXPECT_TRUE(childrenOf(*backend, control).empty());
}

TEST_F(KitDesktopTest, KeyboardChoosesATileFromOutsideTheProgram)
{
    if (!x11test::X11DesktopFixture::ensureWindowManager()) {
        GTEST_SKIP() << "needs a window manager to give the sample the keyboard";
    }
    const QStringList sample { QStringLiteral("search"), QStringLiteral("--name"),
        QLatin1Char('^') + sampleTitle + QLatin1Char('$'), QStringLiteral("windowactivate") };
    ASSERT_TRUE(waitFor([&] {
        test::xdotool(sample);
        return test::activeWindowName() == sampleTitle;
    })) << "the sample did not come to the front";

    const AXUIElement leftAlt = find(QStringLiteral("AXRadioButton"), QStringLiteral("Left Alt"));
    const AXUIElement control
        = find(QStringLiteral("AXRadioButton"), QStringLiteral("Control, Alt stays free everywhere."));
    ASSERT_TRUE(waitFor([&] { return flag(control, QStringLiteral("AXFocused")) == true; }))
        << "the Control tile should hold the keyboard focus";

    // Space chooses the focused tile; the arrow moves on to the next radio tile and chooses it.
    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("space") }));
    EXPECT_TRUE(waitFor([&] { return number(control, QStringLiteral("AXValue")) == 1.0; }));
    EXPECT_EQ(number(leftAlt, QStringLiteral("AXValue")), 0.0);
    EXPECT_EQ(flag(control, QStringLiteral("AXSelected")), true);

    ASSERT_TRUE(test::xdotool({ QStringLiteral("key"), QStringLiteral("Right") }));
    EXPECT_TRUE(waitFor([&] { return number(leftAlt, QStringLiteral("AXValue")) == 1.0; }));
    EXPECT_EQ(number(control, QStringLiteral("AXValue")), 0.0);
    EXPECT_EQ(flag(leftAlt, QStringLiteral("AXFocused")), true);
}

} // namespace
} // namespace plim
