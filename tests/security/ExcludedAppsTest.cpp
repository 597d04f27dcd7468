/*
 * Checks a list of excluded application ids kept in user defaults under one key: what applies when
 * no usable list is stored, how ids are matched, what an edit writes and what outlasts a restart.
 * The fixture builds the list on the defaults and the defaults on an in-memory store, and looks
 * directly into that store to see what was saved. Each test begins with launch(), since the
 * pointers are null until then.
 */
#include "security/ExcludedApps.h"

#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"

#include "PrintSecurity.h"

#include <gtest/gtest.h>

#include <memory>

namespace plim {
namespace {

const QString key = QStringLiteral("privacy.excludedBundleIDs");

// User defaults over a store that survives "restarts": each launch() reads what the last one
// saved.
class ExcludedAppsTest : public ::testing::Test {
protected:
    // Takes the values as its own copy, because relaunch() passes the contents of the very store
    // that is replaced here.
    void launch(std::map<QString, DefaultsValue> stored)
    {
        // The old list was built on the old defaults, so it goes before they are replaced.
        m_app.reset();
        auto store = std::make_unique<sim::MemoryDefaultsStore>(std::move(stored));
        // The plain pointer has to be taken before the move, which leaves the unique_ptr null.
        m_store = store.get();
        m_defaults = std::make_unique<Defaults>(std::move(store));
        m_app = std::make_unique<ExcludedApps>(*m_defaults);
    }
    void relaunch() { launch(m_store->values()); }

    // nullopt means that the key is absent, which is not the same as a stored empty list.
    std::optional<DefaultsValue> stored() const
    {
        const auto found = m_store->values().find(key);
        return found == m_store->values().end() ? std::nullopt : std::optional(found->second);
    }

    // Not owned: the store was handed to the defaults, and each launch() points this at a new one.
    sim::MemoryDefaultsStore* m_store = nullptr;
    std::unique_ptr<Defaults> m_defaults;
    std::unique_ptr<ExcludedApps> m_app;
};

TEST_F(ExcludedAppsTest, AFreshStoreExcludesTheBuiltInListInByteOrderAndWritesNothing)
{
    launch({});
    const QStringList expected {
        QStringLiteral("1password"),
        QStringLiteral("bitwarden"),
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("keepass2"),
        QStringLiteral("kwalletmanager5-kwalletd"),
        QStringLiteral("org.gnome.World.Secrets"),
        QStringLiteral("org.gnome.seahorse.Application"), // upper-case W before lower-case s
        QStringLiteral("org.kde.kwalletmanager5"),
        QStringLiteral("org.keepassxc.KeePassXC"),
    };
    EXPECT_EQ(m_app->bundleIDs(), expected);
    for (const QString& id : ExcludedApps::defaultBundleIDs()) {
        EXPECT_TRUE(m_app->isExcluded(id)) << id.toStdString();
    }
    // The built-in list applies without being written, so the store still shows that the user has
    // made no choice.
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(m_store->saveCount(), 0);
}

TEST_F(ExcludedAppsTest, MembershipIsExactAndNoneIsNeverExcluded)
{
    launch({ { key, QStringList { QString(), QStringLiteral("com.apple.Passwords") } } });
    EXPECT_FALSE(m_app->isExcluded(std::nullopt));
    EXPECT_TRUE(m_app->isExcluded(QString()));
    EXPECT_TRUE(m_app->isExcluded(QStringLiteral("com.apple.Passwords")));
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("com.apple.passwords")));
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("com.apple.Passwords ")));

    // A stored empty list is a valid choice; the built-in ids do not step in for it.
    launch({ { key, QStringList {} } });
    EXPECT_FALSE(m_app->isExcluded(std::nullopt));
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("org.keepassxc.KeePassXC")));
}

TEST_F(ExcludedAppsTest, AStoredValueOfAnotherTypeReadsAsAbsentUntilTheNextEdit)
{
    launch({ { key, QStringLiteral("org.example.App") } });
    EXPECT_TRUE(m_app->isExcluded(QStringLiteral("com.bitwarden.desktop")));
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("org.example.App")));
    EXPECT_EQ(stored(), DefaultsValue(QStringLiteral("org.example.App")));

    // The edit starts from the list in force, here the built-in one, so the stored string is
    // replaced by the built-in ids plus the new one.
    m_app->add(QStringLiteral("org.example.App"));
    const auto list = std::get<QStringList>(*stored());
    EXPECT_TRUE(list.contains(QStringLiteral("org.example.App")));
    EXPECT_TRUE(list.contains(QStringLiteral("com.bitwarden.desktop")));
}

TEST_F(ExcludedAppsTest, EditsSaveTheSortedListAndSurviveARestart)
{
    launch({ { key, QStringList { QStringLiteral("b.app") } } });
    m_app->add(QStringLiteral("a.App"));
    m_app->add(QStringLiteral("C.app"));
    m_app->remove(QStringLiteral("b.app"));
    // Byte order puts upper case first: "C" is 67 and "a" is 97, although neither was added in
    // that order.
    EXPECT_EQ(stored(), DefaultsValue(QStringList { QStringLiteral("C.app"), QStringLiteral("a.App") }));

    relaunch();
    EXPECT_EQ(m_app->bundleIDs(), (QStringList { QStringLiteral("C.app"), QStringLiteral("a.App") }));
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("b.app")));
}

TEST_F(ExcludedAppsTest, EditsThatChangeNothingStillRewriteTheList)
{
    launch({ { key, QStringList { QStringLiteral("a.app") } } });
    // Neither edit changes the list, yet each one saves, hence two saves and still a single
    // "a.app".
    m_app->add(QStringLiteral("a.app"));
    m_app->remove(QStringLiteral("missing.app"));
    EXPECT_EQ(m_store->saveCount(), 2);
    EXPECT_EQ(stored(), DefaultsValue(QStringList { QStringLiteral("a.app") }));
}

TEST_F(ExcludedAppsTest, RemovingEverythingKeepsTheListEmptyUntilReset)
{
    launch({});
    for (const QString& id : m_app->bundleIDs()) {
        m_app->remove(id);
    }
    // The key stays, holding an empty list. That is what tells this state from a fresh store after
    // the restart.
    EXPECT_EQ(stored(), DefaultsValue(QStringList {}));

    relaunch(); // the built-in list does not come back by itself
    EXPECT_TRUE(m_app->bundleIDs().isEmpty());
    EXPECT_FALSE(m_app->isExcluded(QStringLiteral("com.bitwarden.desktop")));

    // The reset writes the built-in ids out instead of removing the key. They are sorted here
    // because the list in force is sorted.
    m_app->resetToDefaults();
    QStringList builtIn = ExcludedApps::defaultBundleIDs();
    std::sort(builtIn.begin(), builtIn.end());
    EXPECT_EQ(m_app->bundleIDs(), builtIn);
    EXPECT_EQ(stored(), DefaultsValue(builtIn));
}

} // namespace
} // namespace plim
