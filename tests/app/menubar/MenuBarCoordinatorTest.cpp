/*
 * Checks the parts of the menu bar coordinator that work without an instance: the icon look for a
 * recording state, the texts that name shortcuts, and the marks drawn into the icon image. The
 * message test borrows the fixture's settings and simulated key layout, while the look and image
 * tests need nothing but their arguments. Drawing is judged by single pixels, mainly their alpha,
 * so no reference pictures are needed.
 */
#include "MenuBarFixture.h"

#include "app/menubar/MenuBarCoordinator.h"
#include "platform/sim/SimHotKeys.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace plim::test {

struct IconCase {
    const char* name;
    HistoryRecording recording;
    bool hasWarning;
    MenuBarCoordinator::IconLook::Image image;
    QString toolTip;
};

class MenuBarIconLookTest : public ::testing::TestWithParam<IconCase> { };

TEST_P(MenuBarIconLookTest, ImageToolTipAndLabel)
{
    const IconCase& c = GetParam();
    const MenuBarCoordinator::IconLook look = MenuBarCoordinator::iconLook(c.recording, c.hasWarning);
    EXPECT_EQ(look.image, c.image);
    EXPECT_EQ(look.toolTip, c.toolTip);
    EXPECT_EQ(look.accessibilityLabel, QStringLiteral("Plim, ") + c.toolTip.mid(QStringLiteral("Plim \u2014 ").size()));
}

using Image = MenuBarCoordinator::IconLook::Image;
// A warning turns the image to attention while history is saving or undecided, but a paused
// history keeps the pause image and tells of the warning in the tool tip alone. Declined history
// looks and reads like paused history.
INSTANTIATE_TEST_SUITE_P(States, MenuBarIconLookTest,
    ::testing::Values(
        IconCase { "saving", HistoryRecording::saving, false, Image::savingMark, QStringLiteral("Plim \u2014 saving copies") },
        IconCase { "savingWarning", HistoryRecording::saving, true, Image::attention,
            QStringLiteral("Plim \u2014 saving copies, needs attention") },
        IconCase { "undecided", HistoryRecording::awaitingChoice, false, Image::mark,
            QStringLiteral("Plim \u2014 history off until you choose") },
        IconCase { "undecidedWarning", HistoryRecording::awaitingChoice, true, Image::attention,
            QStringLiteral("Plim \u2014 history off until you choose, needs attention") },
        IconCase { "pausedWarning", HistoryRecording::paused, true, Image::pause,
            QStringLiteral("Plim \u2014 history paused, needs attention") },
        IconCase { "declined", HistoryRecording::declined, false, Image::pause, QStringLiteral("Plim \u2014 history paused") }),
    [](const auto& info) { return std::string(info.param.name); });

class MenuBarConflictTest : public ::testing::Test, public MenuBarFixture { };

TEST_F(MenuBarConflictTest, OneMessageNamesEveryTakenShortcutInOrder)
{
    const HotKeys& layout = fixture.sim->hotKeys();
    EXPECT_EQ(MenuBarCoordinator::conflictMessage({ HotkeyAction::showHistory }, env->settings(), layout),
        QStringLiteral("Shortcut already in use: Super+Shift+V (Clipboard history). Change it in Settings \u203A Aim & Keys."));
    // The message reads the settings when it is called, so the changed shortcut shows up as
    // Alt+Ctrl+S. The names follow the order of the list passed in.
    env->settings().setShortcut(KeyCombo { 1, 0x900 }, HotkeyAction::contextCopy);
    EXPECT_EQ(MenuBarCoordinator::conflictMessage(
                  { HotkeyAction::contextCopy, HotkeyAction::showHistory }, env->settings(), layout),
        QStringLiteral("Shortcut already in use: Alt+Ctrl+S (Plim what you point at (no aiming)), Super+Shift+V "
                       "(Clipboard history). Change it in Settings \u203A Aim & Keys."));
    EXPECT_TRUE(MenuBarCoordinator::noStatusAreaMessage(env->settings(), layout).contains(QStringLiteral("Super+Shift+V")));
}

TEST(MenuBarSavingMarkTest, CutsADotWithAGapIntoTheUpperLeftCorner)
{
    QImage mark(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Mark and dot are both black and opaque, so colour cannot tell them apart; the gap shows as a
    // drop in alpha.
    mark.fill(Qt::black);
    const QImage saving = MenuBarCoordinator::savingMark(mark, Qt::black);
    ASSERT_EQ(saving.size(), mark.size());
    // d = 17: the dot's centre stays drawn, a thin gap around it is cut, nothing else changes.
    EXPECT_EQ(qAlpha(saving.pixel(9, 9)), 255);
    // Starts at full opacity and falls to the lowest alpha in the 20 by 20 corner. Pixels outside
    // that corner must be unchanged.
    int lowest = 255;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (x >= 20 || y >= 20) {
                ASSERT_EQ(saving.pixel(x, y), mark.pixel(x, y)) << x << "," << y;
            } else {
                lowest = std::min(lowest, qAlpha(saving.pixel(x, y)));
            }
        }
    }
    // The limit is 200 and not 0, because a thin gap with smoothed edges may cut its pixels only
    // in part.
    EXPECT_LT(lowest, 200) << "no gap was cut around the dot";
}

TEST(MenuBarSavingMarkTest, ABadgeMarksTheLowerRightWhereNoSymbolExists)
{
    QImage mark(40, 40, QImage::Format_ARGB32_Premultiplied);
    // On an empty image an opaque pixel can come from the badge alone.
    mark.fill(Qt::transparent);
    const QImage badged = MenuBarCoordinator::badgedMark(mark, u'!', Qt::black);
    ASSERT_EQ(badged.size(), mark.size());
    EXPECT_EQ(qAlpha(badged.pixel(5, 5)), 0) << "the mark itself is left alone";
    EXPECT_EQ(qAlpha(badged.pixel(29, 29)), 255) << "the badge fills the lower right";
}

} // namespace plim::test
