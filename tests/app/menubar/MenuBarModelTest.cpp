/*
 * Exercises the model behind the menu bar popover. Data flows in when refresh() reads clips and
 * scroll preferences, and flows out when setReverseScrolling() passes a choice to the store and
 * the scroll tap. What is written elsewhere stays unseen by the model until refresh(), so the
 * tests write, refresh and then compare. Setters for mirrored values signal a change when the
 * value differs.
 */
#include "MenuBarFixture.h"

#include "storage/DatabaseConnection.h"
#include "storage/DatabaseWriter.h"

#include <gtest/gtest.h>

namespace plim::test {

class MenuBarModelTest : public ::testing::Test, public MenuBarFixture { };

TEST_F(MenuBarModelTest, RecentHoldsTheFiveNewestWithPinnedFirst)
{
    // The second argument falls from 100 to 94 while i rises, and "note 6" must come out newest,
    // so a smaller number means a more recent copy. Eight clips compete for five places: the
    // pinned one takes the first, and notes 0 to 2 drop out.
    for (int i = 0; i < 7; ++i) {
        add(QStringLiteral("note %1").arg(i), 100 - i);
    }
    add(QStringLiteral("old but pinned"), 9000, true);
    EXPECT_TRUE(model->recent().empty()) << "nothing is read before the popover opens";
    model->refresh();
    EXPECT_EQ(recentPreviews(),
        (std::vector<QString> { QStringLiteral("old but pinned"), QStringLiteral("note 6"), QStringLiteral("note 5"),
            QStringLiteral("note 4"), QStringLiteral("note 3") }));
}

TEST_F(MenuBarModelTest, AnEmptyOrUnreadableHistoryGivesNoRecentItems)
{
    model->refresh();
    EXPECT_TRUE(model->recent().empty());
    add(QStringLiteral("kept"), 10);
    model->refresh();
    ASSERT_EQ(model->recent().size(), 1u);
    // The model still holds "kept" here. Dropping the table makes the next read fail, and
    // refresh() must then clear the list rather than leave the old row standing.
    env->database().writer()->write([](DatabaseConnection& db) { db.execute(QStringLiteral("DROP TABLE clips"), {}); });
    model->refresh();
    EXPECT_TRUE(model->recent().empty());
}

TEST_F(MenuBarModelTest, RefreshReadsScrollPreferencesStoredElsewhere)
{
    EXPECT_FALSE(model->scrollPreferences().isEnabled);
    ScrollPreferences stored = env->scrollStore().load();
    stored.isEnabled = true;
    stored.reverseHorizontal = true;
    env->scrollStore().save(stored);
    EXPECT_FALSE(model->scrollPreferences().isEnabled) << "the model renews only when the popover opens";
    model->refresh();
    EXPECT_EQ(model->scrollPreferences(), stored);
}

struct ReversalCase {
    const char* name;
    bool on;
    bool trusted;
};

class MenuBarReversalTest : public ::testing::TestWithParam<ReversalCase>, public MenuBarFixture { };

TEST_P(MenuBarReversalTest, SavesAndAppliesWithOrWithoutTrust)
{
    const ReversalCase& c = GetParam();
    fixture.sim->accessibility().setTrusted(c.trusted);
    // The preferences start switched off, so the off cases are turned on first; otherwise there
    // would be no change to announce. The counter is connected after this step and does not count
    // its signal.
    if (!c.on) {
        model->setReverseScrolling(true);
    }
    int changes = 0;
    QObject::connect(model.get(), &MenuBarModel::changed, [&] { ++changes; });
    const ScrollPreferences before = model->scrollPreferences();
    model->setReverseScrolling(c.on);
    EXPECT_EQ(model->scrollPreferences().isEnabled, c.on);
    EXPECT_EQ(model->scrollPreferences().reverseMouse, before.reverseMouse) << "the other flags stay";
    EXPECT_EQ(model->scrollPreferences().reverseVertical, before.reverseVertical);
    EXPECT_EQ(env->scrollStore().load().isEnabled, c.on);
    EXPECT_EQ(env->scrollTap().preferences().isEnabled, c.on);
    EXPECT_GE(changes, 1);
}

INSTANTIATE_TEST_SUITE_P(States, MenuBarReversalTest,
    ::testing::Values(ReversalCase { "onTrusted", true, true }, ReversalCase { "onUntrusted", true, false },
        ReversalCase { "offUntrusted", false, false }, ReversalCase { "offTrusted", false, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuBarModelTest, FreshActionsDoNothingAndMirroredValuesAnnounceChanges)
{
    const MenuBarModel::Actions& actions = model->actions;
    actions.openHistory();
    actions.contextCopy();
    actions.clearClipboard();
    actions.openSettings(SettingsTab::scrolling);
    actions.restore(42);
    actions.gettingStarted();
    actions.permissionGuide();
    actions.openComments();
    actions.quit();

    int changes = 0;
    QObject::connect(model.get(), &MenuBarModel::changed, [&] { ++changes; });
    // Four setter calls give three signals: the first 3, the warning and the scroll status count,
    // while the repeated 3 does not.
    model->setCommentOpenCount(3);
    model->setCommentOpenCount(3);
    model->setHasWarning(true);
    model->setScrollStatus(ScrollEventTapStatus::failed(QStringLiteral("Device refused")));
    EXPECT_EQ(changes, 3) << "an unchanged value announces nothing";
    EXPECT_EQ(model->commentOpenCount(), 3);
    EXPECT_TRUE(model->hasWarning());
    EXPECT_EQ(model->scrollStatus().reason(), QStringLiteral("Device refused"));
}

} // namespace plim::test
