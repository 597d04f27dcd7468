/*
 * Checks the comments page of the settings window over a simulated desktop. The fixture starts an
 * environment and opens the window on that tab, and the tests then compare the page with the
 * settings and the simulated defaults. Changes run both ways: a new modifier or key has to reach
 * the page, and a click on the switch has to reach the stored defaults. The path test needs no
 * window, as it calls a static function with a home folder of its own.
 */
#include "app/support/StartupFixture.h"

#include "app/kit/KitLabel.h"
#include "app/kit/KitSwitch.h"
#include "app/kit/PaperButton.h"
#include "app/kit/SettingsRow.h"
#include "app/kit/SettingsToggleRow.h"
#include "app/settings/CommentsPane.h"
#include "app/settings/SettingsView.h"
#include "app/settings/SettingsWindow.h"
#include "comments/CommentStore.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

class CommentsPaneTest : public testing::Test {
protected:
    CommentsPaneTest()
    {
        environment = fixture.makeEnvironment();
        environment->start();
        window = std::make_unique<SettingsWindow>(*environment, nullptr);
        window->open(SettingsTab::comments);
    }
    ~CommentsPaneTest() override
    {
        // The window was built on a reference to the environment, so it goes while the environment
        // is still running. Left to member destruction, it would outlive shutdown().
        window.reset();
        environment->shutdown();
    }

    // The cast gives null when the page on show is of another type, which is why the first test
    // asserts it before use.
    CommentsPane* pane() { return dynamic_cast<CommentsPane*>(window->view()->pane()); }

    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    std::unique_ptr<SettingsWindow> window;
};

TEST_F(CommentsPaneTest, TheShortcutFollowsTheAimModifierAndCommentKey)
{
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->shortcutKeycaps(), (QStringList { u"Alt"_s, u"N"_s }));
    EXPECT_EQ(pane()->shortcutBox()->accessibleDescription(), u"Alt+N"_s);
    // Named as this keyboard names them, in the stored order of the modifiers.
    const std::vector<std::pair<AimModifier, QStringList>> cases {
        { AimModifier::controlOption, { u"Super"_s, u"Alt"_s, u"N"_s } },
        { AimModifier::optionCommand, { u"Alt"_s, u"Ctrl"_s, u"N"_s } },
        { AimModifier::control, { u"Super"_s, u"N"_s } },
        { AimModifier::rightOption, { u"Alt"_s, u"N"_s } },
    };
    for (const auto& [modifier, keycaps] : cases) {
        environment->settings().setAimModifier(modifier);
        EXPECT_EQ(pane()->shortcutKeycaps(), keycaps) << int(modifier);
    }
    // The modifier is still rightOption from the last case, so only the final keycap is expected
    // to differ.
    environment->settings().setAimKeyCodes({ { AimKey::comment, 40 } }); // K, changed on the keys page
    EXPECT_EQ(pane()->shortcutKeycaps().back(), u"K"_s);
}

TEST_F(CommentsPaneTest, ShowsTheSessionsFolderMadeIfMissing)
{
    const QString root = CommentStore::defaultRoot(environment->paths());
    // With the folder gone, the first click has to create it. The second click finds it in place
    // and must reveal it again, hence two equal entries below.
    QDir(root).removeRecursively();
    EXPECT_EQ(pane()->revealButton()->text(), u"Show in Files"_s);
    pane()->revealButton()->click();
    EXPECT_TRUE(QFileInfo(root).isDir());
    pane()->revealButton()->click();
    EXPECT_EQ(fixture.sim->workspace().revealedFiles(),
        (std::vector<std::vector<QString>> { { root }, { root } }));
}

TEST(CommentsPanePathTest, HomeIsWrittenAsATilde)
{
    EXPECT_EQ(CommentsPane::abbreviatedPath(u"/home/ann/.local/share/Plim/comments"_s, u"/home/ann"_s),
        u"~/.local/share/Plim/comments"_s);
    // /home/anna begins with the letters of /home/ann, so a bare prefix test would give
    // ~a/comments. The home folder has to match up to a separator.
    EXPECT_EQ(CommentsPane::abbreviatedPath(u"/home/anna/comments"_s, u"/home/ann"_s), u"/home/anna/comments"_s);
    EXPECT_EQ(CommentsPane::abbreviatedPath(u"/data/comments"_s, u"/"_s), u"/data/comments"_s);
}

TEST_F(CommentsPaneTest, IncludeDoneIsOnUntilTurnedOffAndStored)
{
    KitSwitch* toggle = pane()->includeDoneRow()->toggle();
    EXPECT_TRUE(toggle->isOn());
    toggle->click();
    // The stored value is optional, so comparing it with false also proves that the key was
    // written.
    EXPECT_EQ(fixture.sim->defaults().boolValue(u"comments.includeDoneInExport"_s), false);
    EXPECT_FALSE(toggle->isOn());
    toggle->click();
    EXPECT_EQ(fixture.sim->defaults().boolValue(u"comments.includeDoneInExport"_s), true);
}

} // namespace
} // namespace plim
