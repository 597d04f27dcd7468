/*
 * Checks how a key code and modifier mask are stored as JSON and shown to the user. Storage goes
 * through json() and fromJson(), which must undo each other. Display goes through keyName(), which
 * asks the special names first, then the current keyboard layout, then falls back to the number;
 * keycaps() puts the modifier words before that name, and text() joins the parts with plus signs.
 * The simulated layout is replaced midway in one test, so the order of statements matters there.
 */
#include "app/foundation/KeyCombo.h"
#include "app/foundation/ModifierMask.h"
#include "model/HistoryAction.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimScheduler.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace plim {
namespace {

// Built anew for each test, so a layout set in one test can't reach another.
class KeyComboTest : public ::testing::Test {
protected:
    // Declaration order matters: members are constructed from top to bottom, and each of the next
    // two takes the one above it.
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    sim::SimHotKeys layout { scheduler };
};

TEST_F(KeyComboTest, JsonFormIsCompactWithKeyCodeFirst)
{
    // 0x1200 is written in decimal: 4096 + 512 = 4608.
    EXPECT_EQ(KeyCombo({ 9, 0x1200 }).json(), QByteArray(R"({"keyCode":9,"modifiers":4608})"));
    // The largest 32-bit code must be written unsigned, not as -1.
    EXPECT_EQ(KeyCombo({ 4294967295u, 0 }).json(), QByteArray(R"({"keyCode":4294967295,"modifiers":0})"));
}

TEST_F(KeyComboTest, ReadingAcceptsAnyOrderAndRejectsWhatIsNotTwoUnsigned32BitIntegers)
{
    struct Case {
        const char* json;
        std::optional<KeyCombo> expected;
    };
    // Unknown members are ignored, but a missing, negative, fractional, quoted or null number
    // rejects the whole combo. 4294967296 is one past the unsigned 32-bit limit and must not wrap
    // to 0.
    const std::vector<Case> cases = {
        { R"({"keyCode":9,"modifiers":768})", KeyCombo { 9, 768 } },
        { R"({"modifiers":768,"keyCode":9})", KeyCombo { 9, 768 } },
        { R"({"keyCode":9,"modifiers":768,"label":"x"})", KeyCombo { 9, 768 } },
        { R"({"keyCode":4294967295,"modifiers":0})", KeyCombo { 4294967295u, 0 } },
        { R"({"keyCode":9})", std::nullopt },
        { R"({"modifiers":768})", std::nullopt },
        { R"({"keyCode":-1,"modifiers":0})", std::nullopt },
        { R"({"keyCode":4294967296,"modifiers":0})", std::nullopt },
        { R"({"keyCode":9.5,"modifiers":0})", std::nullopt },
        { R"({"keyCode":"9","modifiers":0})", std::nullopt },
        { R"({"keyCode":null,"modifiers":0})", std::nullopt },
        { R"([9,768])", std::nullopt },
        { R"({"keyCode":9,)", std::nullopt },
        { "", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(KeyCombo::fromJson(QByteArray(c.json)), c.expected);
    }
    const KeyCombo roundTrip { 45, 0x1800 };
    EXPECT_EQ(KeyCombo::fromJson(roundTrip.json()), roundTrip);
}

TEST_F(KeyComboTest, ModifierGlyphsComeInControlOptionShiftCommandOrder)
{
    // Glyphs run from the highest bit down: 0x1000, 0x800, 0x200, 0x100. The keycaps use words for
    // the same bits, so 0x1000 is the control glyph here but "Super" there, and 0x100 is the
    // command glyph here but "Ctrl" there.
    EXPECT_EQ(KeyCombo::modifierGlyphs(0x1B00), u"\u2303\u2325\u21E7\u2318"_s);
    EXPECT_EQ(KeyCombo::modifierGlyphs(0x300), u"\u21E7\u2318"_s);
    EXPECT_EQ(KeyCombo::modifierGlyphs(0x1800), u"\u2303\u2325"_s);
    EXPECT_EQ(KeyCombo::modifierGlyphs(0), QString());
    // 0x400 lies between the shift and option bits, so a range test on the mask would not be
    // enough.
    EXPECT_EQ(KeyCombo::modifierGlyphs(0x400 | 0x1 | 0x80), QString()); // not modifier bits
}

TEST_F(KeyComboTest, KeycapsNameTheKeysTheUserPresses)
{
    // 0x1200 splits into 0x1000 for Super and 0x200 for Shift; the key itself comes last.
    EXPECT_EQ(KeyCombo::keycaps({ 9, 0x1200 }, layout), (QStringList { u"Super"_s, u"Shift"_s, u"V"_s }));
    EXPECT_EQ(KeyCombo::keycaps({ 8, 0x900 }, layout), (QStringList { u"Alt"_s, u"Ctrl"_s, u"C"_s }));
    EXPECT_EQ(KeyCombo::keycaps({ 8, 0 }, layout), QStringList { u"C"_s });
    EXPECT_EQ(KeyCombo::keycaps({ 53, 0x1B00 }, layout),
        (QStringList { u"Super"_s, u"Alt"_s, u"Shift"_s, u"Ctrl"_s, u"\u238B"_s }));
    EXPECT_EQ(KeyCombo::text({ 9, 0x1200 }, layout), u"Super+Shift+V"_s);

    // The history window's own key caps use the same words in the same order.
    EXPECT_EQ(KeyCombo::keycaps({ 7, ModifierMask::super | ModifierMask::shift }, layout),
        shortcutKeys(HistoryAction::deleteAll));
    EXPECT_EQ(
        KeyCombo::keycaps({ 31, ModifierMask::control }, layout), shortcutKeys(HistoryAction::openLink));
}

TEST_F(KeyComboTest, KeyNameTakesSpecialNameThenLayoutThenNumber)
{
    EXPECT_EQ(KeyCombo::keyName(0, layout), u"A"_s);
    EXPECT_EQ(KeyCombo::keyName(49, layout), u"Space"_s);
    EXPECT_EQ(KeyCombo::keyName(53, layout), u"\u238B"_s);
    EXPECT_EQ(KeyCombo::keyName(122, layout), u"F1"_s);
    EXPECT_EQ(KeyCombo::keyName(90, layout), u"F20"_s);
    EXPECT_EQ(KeyCombo::keyName(52, layout), u"Key 52"_s); // no row, types nothing

    // A French layout types "q" on the key at the place of A.
    auto french = sim::SimHotKeys::usLayout();
    french[0] = u"q"_s;
    french[12] = u"a"_s;
    french[18] = u"&"_s;
    layout.setLayout(french);
    EXPECT_EQ(KeyCombo::keyName(0, layout), u"Q"_s);
    // Upper-casing leaves a character without case as it is.
    EXPECT_EQ(KeyCombo::keyName(18, layout), u"&"_s);

    // What the layout types is trimmed; nothing visible falls back to the number.
    layout.setLayout(
        std::map<std::uint32_t, QString> { { 0, u" \u00e9\n"_s }, { 1, u" "_s }, { 70000, u"z"_s } });
    // The surrounding space and newline are trimmed in both calls, but only keyName() upper-cases:
    // the same entry gives a small letter from layoutCharacter().
    EXPECT_EQ(KeyCombo::keyName(0, layout), u"\u00c9"_s);
    EXPECT_EQ(KeyCombo::layoutCharacter(0, layout), u"\u00e9"_s);
    EXPECT_EQ(KeyCombo::keyName(1, layout), u"Key 1"_s);
    // The layout does hold an entry for 70000, yet it is refused because the code exceeds 65535;
    // keyName() then uses the number.
    EXPECT_EQ(KeyCombo::layoutCharacter(70000, layout), std::nullopt); // beyond 16 bits
    EXPECT_EQ(KeyCombo::keyName(70000, layout), u"Key 70000"_s);

    // With no layout at all, letters lose their names, while special keys keep theirs because they
    // don't depend on it.
    layout.setLayout(std::nullopt);
    EXPECT_EQ(KeyCombo::keyName(0, layout), u"Key 0"_s);
    EXPECT_EQ(KeyCombo::keyName(36, layout), u"\u21B5"_s);
}

TEST_F(KeyComboTest, SpecialKeyNamesCoverTheKeysWithoutCharacters)
{
    const auto& names = KeyCombo::specialKeyNames();
    EXPECT_EQ(names.size(), 35u);
    const std::vector<std::pair<std::uint32_t, QString>> samples = {
        { 36, u"\u21B5"_s },
        { 76, u"\u2324"_s },
        { 48, u"\u21E5"_s },
        { 51, u"\u232B"_s },
        { 117, u"\u2326"_s },
        { 115, u"\u2196"_s },
        { 119, u"\u2198"_s },
        { 116, u"\u21DE"_s },
        { 121, u"\u21DF"_s },
        { 123, u"\u2190"_s },
        { 126, u"\u2191"_s },
        { 64, u"F17"_s },
    };
    for (const auto& [code, name] : samples) {
        // at() throws for a missing code, so a lost entry fails the test.
        EXPECT_EQ(names.at(code), name) << code;
    }
    // Same address on a second call: the table is shared, not rebuilt, so references to it stay
    // usable.
    EXPECT_EQ(&names, &KeyCombo::specialKeyNames());
}

} // namespace
} // namespace plim
