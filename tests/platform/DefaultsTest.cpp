/*
 * Tests a typed key-value settings layer on top of a store that keeps its values in memory and
 * counts saves. Reads look at the stored value first and at registered defaults only when nothing
 * is stored, while sets and effective removals go through to the store and then emit changed. The
 * tests look from both sides, through the accessors of Defaults and directly into the store.
 */
#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"

#include <gtest/gtest.h>

#include <limits>

namespace plim {
namespace {

using sim::MemoryDefaultsStore;

class DefaultsTest : public ::testing::Test {
protected:
    DefaultsTest()
    {
        auto store = std::make_unique<MemoryDefaultsStore>();
        // Taken before the move because Defaults then owns the store. The pointer stays usable
        // only as long as m_defaults lives.
        m_store = store.get();
        m_defaults = std::make_unique<Defaults>(std::move(store));
    }

    MemoryDefaultsStore* m_store = nullptr;
    std::unique_ptr<Defaults> m_defaults;
};

// Each value is read back through every typed accessor: only its own type answers.
struct TypedCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    DefaultsValue value;
};

class DefaultsTypedTest : public DefaultsTest, public ::testing::WithParamInterface<TypedCase> { };

TEST_P(DefaultsTypedTest, OnlyTheStoredTypeReadsBack)
{
    const DefaultsValue value = GetParam().value;
    const QString key = QStringLiteral("area.key");
    m_defaults->set(key, value);

    EXPECT_EQ(m_defaults->value(key), value);
    // The numbers below are positions in the DefaultsValue variant: bool, integer, double, string,
    // data, string list. Reordering its alternatives breaks them. For qint64(0) the index is 1, so
    // integerValue answers, while boolValue and doubleValue give nullopt and do not convert.
    const std::size_t index = value.index();
    EXPECT_EQ(m_defaults->boolValue(key).has_value(), index == 0);
    EXPECT_EQ(m_defaults->integerValue(key).has_value(), index == 1);
    EXPECT_EQ(m_defaults->doubleValue(key).has_value(), index == 2);
    EXPECT_EQ(m_defaults->stringValue(key).has_value(), index == 3);
    EXPECT_EQ(m_defaults->dataValue(key).has_value(), index == 4);
    EXPECT_EQ(m_defaults->stringListValue(key).has_value(), index == 5);
    EXPECT_EQ(m_store->values().at(key), value);
}

// False, zero and empty values are here because an accessor that took them for absent would fail.
// The data case passes its length, 2, since a zero byte would otherwise end the array at once.
INSTANTIATE_TEST_SUITE_P(EveryType, DefaultsTypedTest,
    ::testing::Values(TypedCase { "Bool", false },
        TypedCase { "Integer", qint64(std::numeric_limits<qint64>::min()) },
        TypedCase { "IntegerZero", qint64(0) }, TypedCase { "Double", 0.0 },
        TypedCase { "String", QString() }, TypedCase { "Data", QByteArray("\0\xff", 2) },
        TypedCase { "StringList", QStringList {} }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DefaultsTest, RegisteredDefaultsApplyUntilAValueIsStoredAndAreNeverWritten)
{
    m_defaults->registerDefaults(
        { { QStringLiteral("a.flag"), true }, { QStringLiteral("a.count"), qint64(3) } });
    // Registering merges key by key: a.count is replaced, while a.flag from the first call still
    // applies.
    m_defaults->registerDefaults({ { QStringLiteral("a.count"), qint64(4) } });

    EXPECT_EQ(m_defaults->boolValue(QStringLiteral("a.flag")), true);
    EXPECT_EQ(m_defaults->integerValue(QStringLiteral("a.count")), 4) << "a later registration wins";
    EXPECT_FALSE(m_defaults->hasStoredValue(QStringLiteral("a.flag")));
    EXPECT_EQ(m_store->saveCount(), 0);

    m_defaults->set(QStringLiteral("a.flag"), false);
    EXPECT_EQ(m_defaults->boolValue(QStringLiteral("a.flag")), false);
    EXPECT_TRUE(m_defaults->hasStoredValue(QStringLiteral("a.flag")));

    m_defaults->remove(QStringLiteral("a.flag"));
    EXPECT_EQ(m_defaults->boolValue(QStringLiteral("a.flag")), true) << "removal uncovers the default";
    EXPECT_FALSE(m_store->values().contains(QStringLiteral("a.flag")));
    EXPECT_EQ(m_defaults->value(QStringLiteral("a.unknown")), std::nullopt);
}

TEST_F(DefaultsTest, StoredValueOfAnotherTypeHidesTheRegisteredDefault)
{
    // The fallback depends on whether the key has a stored value, not on whether that value fits
    // the accessor, so the text "yes" makes boolValue empty and not true.
    m_defaults->registerDefaults({ { QStringLiteral("a.flag"), true } });
    m_defaults->set(QStringLiteral("a.flag"), QStringLiteral("yes"));
    EXPECT_EQ(m_defaults->boolValue(QStringLiteral("a.flag")), std::nullopt);
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("a.flag")), QStringLiteral("yes"));
}

TEST_F(DefaultsTest, ChangedIsSignalledAfterEachSetAndRemovalWithTheNewValueInPlace)
{
    // The slot reads the value back while the signal is being delivered, so a signal sent before
    // the change would record the previous value.
    std::vector<std::pair<QString, std::optional<DefaultsValue>>> seen;
    QObject::connect(m_defaults.get(), &Defaults::changed,
        [&](const QString& key) { seen.emplace_back(key, m_defaults->value(key)); });

    m_defaults->set(QStringLiteral("a.text"), QStringLiteral("one"));
    // Setting an equal value still signals and saves; there is no comparison with what is stored.
    m_defaults->set(QStringLiteral("a.text"), QStringLiteral("one"));
    m_defaults->remove(QStringLiteral("a.text"));
    m_defaults->remove(QStringLiteral("a.text")); // nothing stored: nothing changes

    const std::vector<std::pair<QString, std::optional<DefaultsValue>>> expected {
        { QStringLiteral("a.text"), DefaultsValue(QStringLiteral("one")) },
        { QStringLiteral("a.text"), DefaultsValue(QStringLiteral("one")) },
        { QStringLiteral("a.text"), std::nullopt }
    };
    EXPECT_EQ(seen, expected);
    // Two sets and one removal that found something; the second removal does not reach the store.
    EXPECT_EQ(m_store->saveCount(), 3);
}

TEST(DefaultsLoadTest, ReadsWhatTheStoreHeldAtStart)
{
    const std::map<QString, DefaultsValue> held { { QStringLiteral("a.list"), QStringList { "x", "y" } } };
    // No set() is involved, so the value can only come from the store's initial contents.
    Defaults defaults(std::make_unique<MemoryDefaultsStore>(held));
    EXPECT_EQ(defaults.stringListValue(QStringLiteral("a.list")), (QStringList { "x", "y" }));
    EXPECT_TRUE(defaults.hasStoredValue(QStringLiteral("a.list")));
}

} // namespace
} // namespace plim
