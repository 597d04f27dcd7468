/*
 * Checks how five scroll-reversal switches are interpreted, encoded as JSON and kept under one
 * defaults key. The first tests work on plain values: enum raw names, the axes computed from the
 * switches, and the exact encoded bytes. The fixture tests then pass those bytes through a
 * Defaults held in memory, where a value saved by one store must be loadable by another, and where
 * a value that does not hold all five Booleans as JSON data loads as the defaults. The last test
 * supplies its own suite opener, so it can count the openings and see which Defaults received the
 * value.
 */
#include "mouse/ScrollPreferences.h"
#include "mouse/ScrollPreferencesStore.h"
#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace plim {
namespace {

// Lookup by raw name is case-sensitive: "Mouse" gives nullopt although "mouse" is a case.
TEST(DeviceProfile, RawValuesAreTheCaseNamesAndNothingElse)
{
    EXPECT_EQ(toRaw(DeviceProfile::mouse), QStringLiteral("mouse"));
    EXPECT_EQ(toRaw(DeviceProfile::trackpad), QStringLiteral("trackpad"));
    EXPECT_EQ(fromRaw<DeviceProfile>(u"trackpad"), DeviceProfile::trackpad);
    EXPECT_EQ(fromRaw<DeviceProfile>(u"Mouse"), std::nullopt);
    EXPECT_EQ(fromRaw<DeviceProfile>(u"touchpad"), std::nullopt);
    const auto cases = allCases<DeviceProfile>();
    ASSERT_EQ(cases.size(), 2u);
    EXPECT_EQ(cases[0], DeviceProfile::mouse);
    EXPECT_EQ(cases[1], DeviceProfile::trackpad);
}

TEST(ScrollPreferences, ReversedAxesFollowTheSwitches)
{
    struct Case {
        const char* name;
        ScrollPreferences preferences;
        ScrollAxes mouse;
        ScrollAxes trackpad;
    };
    // Flags are in the order isEnabled, reverseMouse, reverseTrackpad, reverseVertical,
    // reverseHorizontal; a ScrollAxes pair is vertical, then horizontal. An axis is reversed for a
    // device when isEnabled, the device's switch and the axis's switch are all true. In { true,
    // false, true, false, true } the mouse is off and gets {}, while the trackpad gets { false,
    // true }.
    const Case cases[] = {
        { "off, whatever else is on", { false, true, true, true, true }, {}, {} },
        { "defaults switched on: vertical mouse scrolling only", { true, true, false, true, false },
            { true, false }, {} },
        { "both devices, both axes", { true, true, true, true, true }, { true, true }, { true, true } },
        { "trackpad only, horizontal only", { true, false, true, false, true }, {}, { false, true } },
        { "devices on but no axis", { true, true, true, false, false }, {}, {} },
        { "no device", { true, false, false, true, true }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.preferences.reversedAxes(DeviceProfile::mouse), c.mouse);
        EXPECT_EQ(c.preferences.reversedAxes(DeviceProfile::trackpad), c.trackpad);
    }
}

TEST(ScrollPreferences, DefaultsAreOffWithVerticalMouseScrollingReadyToReverse)
{
    const ScrollPreferences& defaults = ScrollPreferences::defaults;
    // The parentheses around the braced value keep the macro from reading its commas as argument
    // separators.
    EXPECT_EQ(defaults, (ScrollPreferences { false, true, false, true, false }));
    // A value-initialized object has to equal the named constant, so the member initializers and
    // `defaults` must change together.
    EXPECT_EQ(ScrollPreferences {}, defaults);
}

TEST(ScrollPreferences, EncodesAsCompactJsonOfTheFiveMembersInOrder)
{
    // The bytes are compared whole, so an added space or a reordered member fails.
    EXPECT_EQ(ScrollPreferences::defaults.encoded(),
        QByteArray(
            R"({"isEnabled":false,"reverseMouse":true,"reverseTrackpad":false,"reverseVertical":true,"reverseHorizontal":false})"));
    // Every flag is the opposite of the one above, so each member is seen encoded both as true and
    // as false.
    EXPECT_EQ((ScrollPreferences { true, false, true, false, true }).encoded(),
        QByteArray(
            R"({"isEnabled":true,"reverseMouse":false,"reverseTrackpad":true,"reverseVertical":false,"reverseHorizontal":true})"));
}

TEST(ScrollPreferences, CodingKeysAreTheFieldNames)
{
    using Key = ScrollPreferences::CodingKeys;
    EXPECT_EQ(toRaw(Key::reverseHorizontal), QStringLiteral("reverseHorizontal"));
    EXPECT_EQ(fromRaw<Key>(u"isEnabled"), Key::isEnabled);
    EXPECT_EQ(fromRaw<Key>(u"enabled"), std::nullopt);
    EXPECT_EQ(fromRaw<Key>(u"ReverseMouse"), std::nullopt);
}

class ScrollPreferencesStoreTest : public testing::Test {
protected:
    static constexpr const char* key = ScrollPreferencesStore::defaultsKey;

    // GoogleTest builds a new fixture object for each test, so nothing stored here carries over
    // from one test to the next.
    Defaults m_defaults { std::make_unique<sim::MemoryDefaultsStore>() };
};

TEST_F(ScrollPreferencesStoreTest, TheKeyIsTheOneOtherPartsRead)
{
    // Compared with a literal because the other tests go through the constant and would pass with
    // any key. Changing the constant would leave values saved under the old key unread.
    EXPECT_STREQ(key, "mouse.scrollPreferences");
}

TEST_F(ScrollPreferencesStoreTest, SavesTheEncodedFormAsData)
{
    const ScrollPreferences preferences { true, true, false, true, true };
    ScrollPreferencesStore(m_defaults).save(preferences);
    const std::optional<DefaultsValue> stored = m_defaults.value(QLatin1String(key));
    // Both assertions stop the test before the accesses that depend on them: dereferencing an
    // empty optional is undefined, and std::get throws on another alternative.
    ASSERT_TRUE(stored.has_value());
    ASSERT_TRUE(std::holds_alternative<QByteArray>(*stored)) << "stored as text, not data";
    EXPECT_EQ(std::get<QByteArray>(*stored), preferences.encoded());
}

TEST_F(ScrollPreferencesStoreTest, ASaveIsSeenByAnotherStoreOnTheSameDefaults)
{
    // Differs from the defaults in every flag, so a load that merely fell back could not pass.
    const ScrollPreferences preferences { true, false, true, false, true };
    ScrollPreferencesStore(m_defaults).save(preferences);
    EXPECT_EQ(ScrollPreferencesStore(m_defaults).load(), preferences);
}

TEST_F(ScrollPreferencesStoreTest, LoadsWhatReadsAndFallsBackToTheDefaultsOtherwise)
{
    const ScrollPreferences allOn { true, true, true, true, true };
    struct Case {
        const char* name;
        // nullopt means the key is absent, which is a different case from a stored but empty
        // QByteArray.
        std::optional<DefaultsValue> stored;
        ScrollPreferences expected;
    };
    // Loading is all or nothing. With four members true and reverseHorizontal missing, the result
    // is { false, true, false, true, false } and not { true, true, true, true, false }. Types are
    // strict as well: 1 does not count as true, and the same JSON stored as a QString is not read.
    const Case cases[] = {
        { "nothing stored", std::nullopt, ScrollPreferences::defaults },
        { "all five, another order",
            QByteArray(
                R"({"reverseHorizontal":true,"reverseVertical":true,"reverseTrackpad":true,"reverseMouse":true,"isEnabled":true})"),
            allOn },
        { "members beyond the five are ignored",
            QByteArray(
                R"({"isEnabled":true,"reverseMouse":true,"reverseTrackpad":true,"reverseVertical":true,"reverseHorizontal":true,"speed":3})"),
            allOn },
        { "one member missing gives the defaults, not a partial value",
            QByteArray(
                R"({"isEnabled":true,"reverseMouse":true,"reverseTrackpad":true,"reverseVertical":true})"),
            ScrollPreferences::defaults },
        { "a member that is a number",
            QByteArray(
                R"({"isEnabled":1,"reverseMouse":true,"reverseTrackpad":true,"reverseVertical":true,"reverseHorizontal":true})"),
            ScrollPreferences::defaults },
        { "a member that is null",
            QByteArray(
                R"({"isEnabled":null,"reverseMouse":true,"reverseTrackpad":true,"reverseVertical":true,"reverseHorizontal":true})"),
            ScrollPreferences::defaults },
        { "not an object", QByteArray("[true,true,true,true,true]"), ScrollPreferences::defaults },
        { "not JSON", QByteArray("isEnabled=true"), ScrollPreferences::defaults },
        { "empty data", QByteArray(), ScrollPreferences::defaults },
        { "the right JSON as text instead of data", QString::fromLatin1(allOn.encoded()),
            ScrollPreferences::defaults },
        { "a Boolean instead of data", true, ScrollPreferences::defaults },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share m_defaults, so a row with nothing stored removes the key instead of
        // relying on its place in the table.
        if (c.stored) {
            m_defaults.set(QLatin1String(key), *c.stored);
        } else {
            m_defaults.remove(QLatin1String(key));
        }
        EXPECT_EQ(ScrollPreferencesStore(m_defaults).load(), c.expected);
    }
}

TEST_F(ScrollPreferencesStoreTest, AnUnreadableValueStaysUntilTheNextSave)
{
    // JSON cut off before its closing brace.
    const QByteArray damaged(R"({"isEnabled":true)");
    m_defaults.set(QLatin1String(key), damaged);
    const ScrollPreferencesStore store(m_defaults);
    EXPECT_EQ(store.load(), ScrollPreferences::defaults);
    // load() must not write the fallback back: the stored bytes are still the damaged ones after
    // it returned the defaults.
    EXPECT_EQ(m_defaults.dataValue(QLatin1String(key)), damaged);
    store.save(ScrollPreferences { true, true, false, true, false });
    EXPECT_EQ(store.load(), (ScrollPreferences { true, true, false, true, false }));
}

TEST_F(ScrollPreferencesStoreTest, ASuiteIsOpenedOnEveryCallAndARefusedOneFallsBackToTheStandardDefaults)
{
    // The suite's values live in the store the opener hands a fresh Defaults each time, as a suite
    // file does; a load after a save must see the file, not a cache.
    std::map<QString, DefaultsValue> suiteValues;
    int opened = 0;
    // A local class cannot use the function's local variables, so the map comes in through the
    // constructor. It is held by reference and has to outlive each store made on it, which is why
    // suiteValues is declared first.
    class SharedStore final : public DefaultsStore {
    public:
        explicit SharedStore(std::map<QString, DefaultsValue>& values)
            : m_values(values)
        {
        }
        std::map<QString, DefaultsValue> load() override { return m_values; }
        void save(const std::map<QString, DefaultsValue>& values) override { m_values = values; }

    private:
        std::map<QString, DefaultsValue>& m_values;
    };
    const auto opener = [&](const QString& name) -> std::unique_ptr<Defaults> {
        ++opened;
        // One name is accepted; for others the null result is how the opener refuses a suite.
        if (name != QLatin1String("group.plim")) {
            return nullptr;
        }
        return std::make_unique<Defaults>(std::make_unique<SharedStore>(suiteValues));
    };

    const ScrollPreferences preferences { true, false, true, true, false };
    const ScrollPreferencesStore suite(m_defaults, QStringLiteral("group.plim"), opener);
    suite.save(preferences);
    EXPECT_EQ(suite.load(), preferences);
    // One opening for the save and one for the load. A store that kept its Defaults would give 1,
    // and one that also opened the suite on construction would give 3.
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(suiteValues.contains(QLatin1String(key)));
    // With the suite available, the value must not also land in the standard defaults.
    EXPECT_FALSE(m_defaults.hasStoredValue(QLatin1String(key)));

    // The opener returns null for "..", so this save has to end up in m_defaults, where a store
    // without a suite then reads it.
    const ScrollPreferencesStore refused(m_defaults, QStringLiteral(".."), opener);
    refused.save(preferences);
    EXPECT_TRUE(m_defaults.hasStoredValue(QLatin1String(key)));
    EXPECT_EQ(ScrollPreferencesStore(m_defaults).load(), preferences);
}

} // namespace
} // namespace plim
