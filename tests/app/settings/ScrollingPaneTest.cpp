/*
 * Checks the scrolling page at two levels. Table and plain tests call the page's static functions,
 * which turn a tap status or a set of preferences into words and a direction, with no window at
 * all. The fixture tests open the real page on a simulated platform, click its switch and tiles,
 * and follow the change into the stored preferences, the simulated device's property and back into
 * the words on the page. Work on the device is given simulated time with fixture.advance() before
 * its result is read.
 */
#include "app/support/StartupFixture.h"

#include "app/kit/ChoiceTile.h"
#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/SettingsRow.h"
#include "app/settings/ScrollingPane.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "mouse/ScrollDriver.h"
#include "platform/DesktopScrollSettings.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

using Words = ScrollingPane::StatusWords;
using Tone = StatusPill::Tone;

// One row of the table: a tap status and the complete words expected for it. The name becomes part
// of the test's name, where GoogleTest accepts only letters, digits and underscores.
struct StatusCase {
    std::string name;
    ScrollEventTapStatus status;
    Words words;
};

// The sentence shared by the stopped and running rows. A device's note is appended after it with a
// space, so those rows build their expected text from this one.
const QString direction = u"Opposite of the direction set in the desktop's settings, for the devices you pick."_s;

class ScrollStatusWordsTest : public testing::TestWithParam<StatusCase> { };

// Compares explanation, pill text and tone in one go, so a right sentence with a wrong tone still
// fails.
TEST_P(ScrollStatusWordsTest, SaysWhatTheTapDoesHere)
{
    EXPECT_EQ(ScrollingPane::statusWords(GetParam().status), GetParam().words);
}

// A device that turns both axes, or one left as it is, adds a note but leaves the pill at "Active"
// with the ok tone. The warning tone belongs to the three rows where nothing is being reversed: no
// input extension, no device to set, and a refusal, which names the device in brackets.
INSTANTIATE_TEST_SUITE_P(Table, ScrollStatusWordsTest,
    testing::Values(StatusCase { "stopped", ScrollEventTapStatus::stopped(), { direction, u"Off"_s, Tone::off } },
        StatusCase { "running", ScrollEventTapStatus::running(), { direction, u"Active"_s, Tone::ok } },
        StatusCase { "running_with_a_touchpad_that_turns_both_axes",
            ScrollEventTapStatus::running({ { u"Touchpad"_s, ScrollDeviceNote::Kind::reversedBothAxes } }),
            { direction + u" Touchpad: this device can only reverse both axes, so both are reversed."_s, u"Active"_s,
                Tone::ok } },
        StatusCase { "running_with_a_device_left_alone",
            ScrollEventTapStatus::running({ { u"Mouse"_s, ScrollDeviceNote::Kind::leftUnchanged } }),
            { direction + u" Mouse: this device can only reverse both axes, so it was left as it is."_s, u"Active"_s,
                Tone::ok } },
        StatusCase { "no_input_extension",
            ScrollEventTapStatus::unavailable(ScrollEventTapStatus::Cause::noInputExtension),
            { u"This display cannot change devices' scroll direction (no input extension)."_s, u"Unavailable"_s,
                Tone::warning } },
        StatusCase { "no_device", ScrollEventTapStatus::unavailable(ScrollEventTapStatus::Cause::noReversibleDevice),
            { u"No device you picked has a scroll direction that can be set; waiting for one."_s, u"Waiting"_s,
                Tone::warning } },
        StatusCase { "refused", ScrollEventTapStatus::refusedBy(u"Mouse"_s),
            { u"Stopped: Device refused the change (Mouse)"_s, u"Stopped"_s, Tone::warning } }),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

TEST(ScrollDirectionTest, ContentMovesByTheDesktopsDirectionTurnedWhenReversed)
{
    // Reversal is on for vertical scrolling and for the mouse, not for the trackpad. The first
    // argument below says whether the desktop scrolls naturally. The result is that value, turned
    // when reversal is on, covers the vertical axis and includes the device: natural (true) with
    // the mouse turned gives false, so content moves up.
    ScrollPreferences on { true, true, false, true, false };
    EXPECT_FALSE(ScrollingPane::contentMovesDown(true, on, DeviceProfile::mouse)); // natural, reversed: up
    EXPECT_TRUE(ScrollingPane::contentMovesDown(true, on, DeviceProfile::trackpad)); // trackpad not picked
    EXPECT_TRUE(ScrollingPane::contentMovesDown(false, on, DeviceProfile::mouse));
    ScrollPreferences horizontalOnly = on;
    horizontalOnly.reverseVertical = false;
    // With the vertical axis left out the mouse is not turned, so natural scrolling still moves
    // content down.
    EXPECT_TRUE(ScrollingPane::contentMovesDown(true, horizontalOnly, DeviceProfile::mouse));
    ScrollPreferences off = on;
    off.isEnabled = false;
    // The main switch outranks the axis and device choices: classic scrolling (false) stays false
    // although both are still picked.
    EXPECT_FALSE(ScrollingPane::contentMovesDown(false, off, DeviceProfile::mouse));
    EXPECT_EQ(ScrollingPane::deviceDetail(DeviceProfile::mouse, false), u"Roll down \u2192 content moves up"_s);
    EXPECT_EQ(ScrollingPane::deviceDetail(DeviceProfile::trackpad, true), u"Swipe down \u2192 content moves down"_s);
    EXPECT_EQ(ScrollingPane::tryItLine(1), u"Top of the page"_s);
    EXPECT_EQ(ScrollingPane::tryItLine(7), u"Line 7 \u2014 keep scrolling"_s);
    EXPECT_EQ(ScrollingPane::tryItLine(24), u"Bottom of the page"_s);
}

class ScrollingPaneTest : public testing::Test {
protected:
    // Opens the scrolling page at once, so pane() is ready when a test begins. Devices plugged in
    // by a test therefore arrive while the page is showing.
    ScrollingPaneTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
        window->open(SettingsTab::scrolling);
    }
    // The window refers to the environment and so goes before the shutdown.
    ~ScrollingPaneTest() override
    {
        window.reset();
        environment->shutdown();
    }

    // Null if another page is showing, since the cast checks the page's real type.
    ScrollingPane* pane() { return dynamic_cast<ScrollingPane*>(window->view()->pane()); }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(ScrollingPaneTest, TheSwitchReversesADeviceAtOnce)
{
    // The device starts with its natural scrolling property at 0. The number returned by plug() is
    // how the test finds that property again after the clicks.
    const int mouse = fixture.sim->pointerDevices().plug(PointerDevice { 0, u"Mouse"_s, true, false, {} },
        { { libinputNaturalScrollingProperty(), DeviceProperty { DeviceProperty::Type::integer, 8, { 0 } } } });
    ASSERT_NE(pane(), nullptr);
    EXPECT_FALSE(pane()->reverseSwitch()->isOn());
    EXPECT_EQ(pane()->statusPill()->text(), u"Off"_s);
    // Asked relative to the pane, so the answer does not depend on whether something above the
    // pane is disabled. With reversal off the device and axis tiles are greyed, while the area for
    // trying the wheel stays usable.
    EXPECT_FALSE(pane()->deviceTiles()[0]->isEnabledTo(pane()));
    EXPECT_FALSE(pane()->axisTiles()[0]->isEnabledTo(pane()));
    EXPECT_TRUE(pane()->tryItArea()->isEnabledTo(pane()));

    pane()->reverseSwitch()->click();
    // Simulated time for the change to travel from the stored preferences to the device. The pill
    // and the property are read after it.
    fixture.advance(0.5);
    EXPECT_TRUE(environment->scrollStore().load().isEnabled);
    EXPECT_EQ(pane()->statusPill()->text(), u"Active"_s);
    EXPECT_TRUE(pane()->deviceTiles()[0]->isEnabledTo(pane()));
    // The device's own scroll direction was set.
    EXPECT_EQ(fixture.sim->pointerDevices().property(mouse, libinputNaturalScrollingProperty())->values,
        (std::vector<std::int64_t> { 1 }));
    // The mouse tile says which way content now goes (the desktop said nothing: natural assumed).
    EXPECT_EQ(pane()->deviceTiles()[0]->detailLabel()->text(), u"Roll down \u2192 content moves up"_s);
    // The touchpad is not picked by default, so its assumed natural direction stays as it is and
    // content moves down.
    EXPECT_EQ(pane()->deviceTiles()[1]->detailLabel()->text(), u"Swipe down \u2192 content moves down"_s);

    // Picking the device off puts its direction back.
    pane()->deviceTiles()[0]->click();
    // The driver needs time here too: the property goes from 1 back to the 0 the device was
    // plugged in with.
    fixture.advance(0.5);
    EXPECT_FALSE(environment->scrollStore().load().reverseMouse);
    EXPECT_EQ(fixture.sim->pointerDevices().property(mouse, libinputNaturalScrollingProperty())->values,
        (std::vector<std::int64_t> { 0 }));
}

TEST_F(ScrollingPaneTest, AxisTilesFlipTheirAxisOnly)
{
    // The axis tiles are disabled while reversal is off, so the switch comes first.
    pane()->reverseSwitch()->click();
    // The states before and after are compared, so the test does not depend on which axes are
    // reversed by default.
    const ScrollPreferences before = environment->scrollStore().load();
    pane()->axisTiles()[1]->click();
    const ScrollPreferences after = environment->scrollStore().load();
    EXPECT_EQ(after.reverseHorizontal, !before.reverseHorizontal);
    EXPECT_EQ(after.reverseVertical, before.reverseVertical);
    EXPECT_TRUE(pane()->axisTiles()[1]->isOn() == after.reverseHorizontal);
    // The desktop's own direction, when it says one, decides the words.
    pane()->naturalScrolling = [](DeviceProfile) { return std::optional<bool>(false); };
    // This click also redraws the tiles, which is when the function set above is asked. Classic
    // scrolling that is not turned moves content up.
    pane()->axisTiles()[0]->click(); // vertical off: the mouse is not turned
    EXPECT_EQ(pane()->deviceTiles()[0]->detailLabel()->text(), u"Roll down \u2192 content moves up"_s);
}

TEST_F(ScrollingPaneTest, TilesFollowTheDesktopsOwnDirectionPerDeviceReadAtEachRedraw)
{
    using Device = DesktopScrollSettings::Device;
    auto& desktop = fixture.sim->desktopScrollSettings();
    pane()->reverseSwitch()->click(); // the mouse is reversed by default, the touchpad is not
    // The desktop keeps no setting: natural scrolling is assumed for both.
    EXPECT_EQ(pane()->deviceTiles()[0]->detailLabel()->text(), u"Roll down \u2192 content moves up"_s);
    // The touchpad is natural and not turned: down. The mouse above is natural and turned: up.
    EXPECT_EQ(pane()->deviceTiles()[1]->detailLabel()->text(), u"Swipe down \u2192 content moves down"_s);

    // Classic scrolling for the mouse, natural for the touchpad: each tile reads its own device's.
    desktop.setNaturalScrolling(Device::mouse, false);
    desktop.setNaturalScrolling(Device::touchpad, true);
    // Counted after both directions are set, so a higher number later comes from the redraw.
    const int reads = desktop.reads();
    // The horizontal axis is clicked because the tiles' words speak of rolling down: the vertical
    // choice stays put, and a change of words can come only from the desktop's direction.
    pane()->axisTiles()[1]->click(); // any change redraws the tiles
    EXPECT_GT(desktop.reads(), reads);
    // Classic scrolling moves content up, and the reversed mouse turns that to down.
    EXPECT_EQ(pane()->deviceTiles()[0]->detailLabel()->text(), u"Roll down \u2192 content moves down"_s);
    EXPECT_EQ(pane()->deviceTiles()[1]->detailLabel()->text(), u"Swipe down \u2192 content moves down"_s);

    // Only the touchpad changes now. It is not reversed, so classic scrolling shows as up.
    desktop.setNaturalScrolling(Device::touchpad, false);
    pane()->axisTiles()[1]->click();
    EXPECT_EQ(pane()->deviceTiles()[1]->detailLabel()->text(), u"Swipe down \u2192 content moves up"_s);
}

} // namespace
} // namespace plim
