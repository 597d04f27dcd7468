/*
 * Pins the numbers that hotkeys, aim keys and aim modifiers turn into, and the way back from those
 * numbers. A Hotkey is built by a factory for its kind, becomes an integer through hotKeyID() and
 * returns through fromHotKeyID(), which yields nullopt for the unassigned numbers tried here. The
 * modifier tests follow event flags into the smaller mask that KeyCombo also uses. The tests share
 * no state, so they can run in any order.
 */
#include "app/foundation/AimKey.h"
#include "app/foundation/AimModifier.h"
#include "app/foundation/ModifierMask.h"
#include "app/foundation/Hotkey.h"
#include "app/foundation/HotkeyAction.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace plim {
namespace {

TEST(HotkeyTest, IdentifiersAndTheirInverse)
{
    // The number encodes kind and payload: global actions use their raw value, aim keys add 100
    // and selection keys add 200. AimKey::comment has raw value 5, so it becomes 105 or 205.
    // Cancelling has no payload and takes 299.
    const std::vector<std::pair<Hotkey, std::uint32_t>> table = {
        { Hotkey::global(HotkeyAction::showHistory), 1 },
        { Hotkey::global(HotkeyAction::contextCopy), 2 },
        { Hotkey::aim(AimKey::copy), 101 },
        { Hotkey::aim(AimKey::copyWithScreenshot), 102 },
        { Hotkey::aim(AimKey::region), 103 },
        { Hotkey::aim(AimKey::paste), 104 },
        { Hotkey::aim(AimKey::comment), 105 },
        { Hotkey::selection(AimKey::copy), 201 },
        { Hotkey::selection(AimKey::copyWithScreenshot), 202 },
        { Hotkey::selection(AimKey::region), 203 },
        { Hotkey::selection(AimKey::paste), 204 },
        { Hotkey::selection(AimKey::comment), 205 },
        { Hotkey::cancelSelection(), 299 },
    };
    // Equal hotkeys would collapse in the set, so reaching the table's 13 rows shows that equality
    // keeps all of them apart.
    std::unordered_set<Hotkey> distinct;
    for (const auto& [hotkey, id] : table) {
        SCOPED_TRACE(id);
        EXPECT_EQ(hotkey.hotKeyID(), id);
        EXPECT_EQ(Hotkey::fromHotKeyID(id), hotkey);
        distinct.insert(hotkey);
    }
    EXPECT_EQ(distinct.size(), table.size());
    // These sit at the edges of the assigned ranges, such as 100 and 106 around 101 to 105, plus
    // the largest 32-bit value.
    for (std::uint32_t id : { 0u, 3u, 100u, 106u, 200u, 206u, 298u, 300u, 301u, 4294967295u }) {
        EXPECT_EQ(Hotkey::fromHotKeyID(id), std::nullopt) << id;
    }
}

TEST(HotkeyTest, PayloadBelongsToItsKind)
{
    EXPECT_EQ(Hotkey::global(HotkeyAction::contextCopy).action(), HotkeyAction::contextCopy);
    EXPECT_EQ(Hotkey::global(HotkeyAction::contextCopy).aimKey(), std::nullopt);
    EXPECT_EQ(Hotkey::selection(AimKey::paste).aimKey(), AimKey::paste);
    EXPECT_EQ(Hotkey::selection(AimKey::paste).action(), std::nullopt);
    EXPECT_EQ(Hotkey::cancelSelection().aimKey(), std::nullopt);
    // Both carry aim key 1, so equality has to compare the kind as well as the payload.
    EXPECT_NE(Hotkey::aim(AimKey::copy), Hotkey::selection(AimKey::copy));
    // Action 1 and aim key 1 are different values although both carry the number 1.
    EXPECT_NE(Hotkey::global(HotkeyAction::showHistory), Hotkey::aim(AimKey::copy));
}

TEST(HotkeyTest, RawValuesAndCaseNames)
{
    EXPECT_EQ(toRaw(HotkeyAction::showHistory), QStringLiteral("showHistory"));
    EXPECT_EQ(hotkeyActionFromRawValue(2), HotkeyAction::contextCopy);
    EXPECT_EQ(hotkeyActionFromRawValue(0), std::nullopt);
    EXPECT_EQ(hotkeyActionFromRawValue(3), std::nullopt);
    EXPECT_EQ(toRaw(AimKey::copyWithScreenshot), QStringLiteral("copyWithScreenshot"));
    EXPECT_EQ(aimKeyFromRawValue(5), AimKey::comment);
    EXPECT_EQ(aimKeyFromRawValue(0), std::nullopt);
    EXPECT_EQ(aimKeyFromRawValue(6), std::nullopt);
}

TEST(AimKeyTest, AllowedKeyCodesAreTheLettersAndDigits)
{
    const auto& allowed = allowedAimKeyCodes();
    // 26 letters plus 10 digits.
    EXPECT_EQ(allowed.size(), 36u);
    // Code 0 is a real key, the letter A on the US layout, so zero can't serve as a marker for "no
    // key".
    for (std::uint32_t code : { 0u, 8u, 1u, 15u, 9u, 45u, 6u, 29u, 25u }) {
        EXPECT_TRUE(allowed.contains(code)) << code;
    }
    // Escape, Return, Space, punctuation and the ISO section key are not letters or digits.
    for (std::uint32_t code : { 53u, 36u, 49u, 24u, 27u, 30u, 10u, 122u }) {
        EXPECT_FALSE(allowed.contains(code)) << code;
    }
}

TEST(AimModifierTest, FlagsMasksAndNames)
{
    // Rows stand in the order of allCases, because the loop compares the two lists by index.
    struct Row {
        AimModifier modifier;
        const char* raw;
        EventModifierFlags flags;
        std::uint32_t mask;
    };
    const std::vector<Row> rows = {
        { AimModifier::leftOption, "leftOption", 0x80000, 0x800 },
        { AimModifier::rightOption, "rightOption", 0x80000, 0x800 },
        { AimModifier::option, "option", 0x80000, 0x800 },
        { AimModifier::control, "control", 0x40000, 0x1000 },
        { AimModifier::optionCommand, "optionCommand", 0x180000, 0x900 },
        { AimModifier::controlOption, "controlOption", 0xC0000, 0x1800 },
    };
    const auto cases = allCases<AimModifier>();
    // Fatal on purpose: with fewer cases than rows, the loop would read past the end of cases.
    ASSERT_EQ(cases.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(cases[i], rows[i].modifier);
        EXPECT_EQ(toRaw(rows[i].modifier), QLatin1String(rows[i].raw));
        EXPECT_EQ(fromRaw<AimModifier>(QString::fromLatin1(rows[i].raw)), rows[i].modifier);
        EXPECT_EQ(eventFlags(rows[i].modifier), rows[i].flags);
        EXPECT_EQ(modifierMask(rows[i].modifier), rows[i].mask);
    }
    // Raw names are matched with regard to case.
    EXPECT_EQ(fromRaw<AimModifier>(u"LeftOption"), std::nullopt);
    EXPECT_EQ(fromRaw<AimModifier>(u""), std::nullopt);
}

TEST(ModifierMaskTest, EventFlagsToMask)
{
    using namespace EventModifierFlag;
    // Each flag adds its own bit: control gives 0x100, as the last combination below shows, so alt
    // accounts for 0x800.
    EXPECT_EQ(modifierMask(alt | control), 0x900u);
    EXPECT_EQ(modifierMask(shift | super), 0x1200u);
    EXPECT_EQ(modifierMask(capsLock), 0u);
    EXPECT_EQ(modifierMask(control | shift | alt | super), 0x1B00u);
    // The input 0x100 is an event bit and adds nothing; the 0x100 in the result comes from
    // control.
    EXPECT_EQ(modifierMask(control | capsLock | function | 0x2 | 0x100), 0x100u); // device bits ignored
    EXPECT_EQ(modifierMask(0), 0u);
}

} // namespace
} // namespace plim
