// Caption layout with fixed-width text: title 7 pt per character, detail, glyph and verb 6 pt;
// line heights 14 (11 pt fonts) and 12 (10 pt).
#include "EffectsTestEnvironment.h"

#include "effects/CaptionChipStyle.h"
#include "effects/CaptionLayout.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::FakeTextMeasurer;
using Style = CaptionChipStyle;

class CaptionLayoutTest : public ::testing::Test {
protected:
    FakeTextMeasurer measurer;

    // Supplies the fixture's measurer, so that a test names just the caption and the limit.
    CaptionLayout make(const AimCaption& caption, double maxWidth) const
    {
        return CaptionLayout::make(caption, maxWidth, measurer);
    }
};

TEST_F(CaptionLayoutTest, MeasureRoundsUpAndEmptyIsZero)
{
    EXPECT_EQ(CaptionLayout::measure(QString(), Style::titleFont, measurer), 0);
    EXPECT_EQ(CaptionLayout::measure(QStringLiteral("!"), Style::titleFont, measurer), 4); // 3.5
    EXPECT_EQ(CaptionLayout::measure(QStringLiteral("ab"), Style::titleFont, measurer), 14);
    EXPECT_EQ(CaptionLayout::lineHeight(Style::titleFont, measurer), 14); // 13.2
    EXPECT_EQ(CaptionLayout::lineHeight(Style::glyphFont, measurer), 12);
}

// The result is the longest prefix that fits together with the ellipsis, with blanks trimmed off
// its ends. Text that fits whole is returned as it is.
TEST_F(CaptionLayoutTest, TruncateHalvesTowardsTheLongestFittingPrefix)
{
    struct Case {
        // UTF-16 literals let a case spell out the ellipsis and the combining accents as QString
        // holds them.
        const char16_t* text;
        double maxWidth;
        const char16_t* expected;
    };
    // At 7 points a character, a limit of 28 holds three characters and the ellipsis: tab, space
    // and "a", of which "a" is left after trimming. The accented text is 4 * 7 = 28 wide, as the
    // accents add no width, so a limit of 21 keeps two letters and the ellipsis.
    const Case cases[] = {
        // No room at all.
        { u"Hello", 0, u"" },
        { u"Hello", -3, u"" },
        // Fits exactly: unchanged.
        { u"abc", 21, u"abc" },
        // "Hello " plus "…" is the longest fit (49 <= 50); the space before the ellipsis goes.
        { u"Hello world", 50, u"Hello…" },
        // Not even one character with the ellipsis: a lone ellipsis.
        { u"Hello", 10, u"…" },
        // Exactly one character with the ellipsis.
        { u"Hello", 14, u"H…" },
        // Tabs and spaces at both ends of the prefix go.
        { u"\t a b c d", 28, u"a…" },
        // A letter and its combining accent stay together.
        { u"e\u0301e\u0301e\u0301e\u0301", 21, u"e\u0301e\u0301…" },
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CaptionLayout::truncate(text, Style::titleFont, c.maxWidth, measurer),
            QString::fromUtf16(c.expected))
            << text.toStdString() << " in " << c.maxWidth;
    }
}

TEST_F(CaptionLayoutTest, ChromeWidthCountsPaddingDetailDividerAndHints)
{
    // Chrome is everything but the title's text. With no detail and no hints it is the padding, 8
    // at both ends.
    EXPECT_EQ(CaptionLayout::chromeWidth(std::nullopt, 0, {}), 16);
    // The detail's width is taken from the argument, not measured: "d" would be 6 wide, but the 24
    // passed in is what counts, after a gap of 6.
    EXPECT_EQ(CaptionLayout::chromeWidth(QStringLiteral("d"), 24, {}), 16 + 6 + 24);
    // A keycap and verb (16 + 4 + 24), a bare verb (30), a bare keycap (16): 10 between hints.
    EXPECT_EQ(CaptionLayout::chromeWidth(std::nullopt, 0, { { 16, 24 }, { 0, 30 }, { 16, 0 } }),
        16 + 17 + 44 + 10 + 30 + 10 + 16);
}

TEST_F(CaptionLayoutTest, PlacesTitleDetailDividerAndHintsFromTheLeft)
{
    const AimCaption caption { QStringLiteral("Button"), QStringLiteral("Save"),
        { { QStringLiteral("C"), QStringLiteral("Copy") } } };
    const CaptionLayout layout = make(caption, 560);

    CaptionLayout expected;
    // From the left: padding 8, title 42, gap 6, detail 24, gap 8, divider 1, gap 8, keycap 16,
    // gap 4, verb 24, padding 8, in all 149. In height each part is centred in 22: 14 point text
    // at 4, the 12 point divider at 5, the 16 point keycap at 3.
    expected.size = Size { 149, 22 };
    expected.title = QStringLiteral("Button");
    expected.titleFrame = Rect(8, 4, 42, 14);
    expected.detail = QStringLiteral("Save");
    expected.detailFrame = Rect(56, 4, 24, 14);
    expected.dividerFrame = Rect(88, 5, 1, 12);
    expected.hints
        = { { QStringLiteral("C"), QStringLiteral("Copy"), Rect(97, 3, 16, 16), Rect(117, 4, 24, 14) } };
    EXPECT_EQ(layout, expected);
}

// As the limit shrinks the title is cut first; when too little room is left for it, the detail
// goes, then hints from the end. The first hint's keycap is kept and its verb is cut last of all.
TEST_F(CaptionLayoutTest, GivesUpTitleEndThenDetailThenLastHintsThenTheVerbEnd)
{
    const AimCaption caption { QStringLiteral("Element"), QStringLiteral("Detail"),
        { { QStringLiteral("A"), QStringLiteral("Alpha") }, { QStringLiteral("B"), QStringLiteral("Bravo") },
            { QStringLiteral("C"), QStringLiteral("Charlie") } } };
    struct Case {
        // The limit asked for; the width below is what the chip really takes, which may be less,
        // or more in the last case.
        double maxWidth;
        const char* title;
        bool hasDetail;
        std::vector<QString> verbs;
        double width;
    };
    // Full chrome: 16 + (6 + 36) + 17 + 50 + 10 + 50 + 10 + 62 = 257.
    const std::vector<Case> cases {
        { 560, "Element", true, { "Alpha", "Bravo", "Charlie" }, 306 },
        { 300, "Eleme…", true, { "Alpha", "Bravo", "Charlie" }, 299 },
        // Without the detail the chrome is 215.
        { 250, "Elem…", false, { "Alpha", "Bravo", "Charlie" }, 250 },
        // Without the third hint it is 143.
        { 200, "Element", false, { "Alpha", "Bravo" }, 192 },
        // With the first hint alone, 83.
        { 120, "Elem…", false, { "Alpha" }, 118 },
        // The first hint stays; its verb gets the room left beside its keycap (60 - 16 - 20 = 24),
        // which ignores the divider: the chip ends up 17 points wider than asked.
        { 60, "", false, { "Alp…" }, 77 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        // At 300 the title gets 300 - 257 = 43 points, enough for five letters and the ellipsis
        // (42), so the chip is 299 wide. At 250 that room would be negative, so the detail goes
        // and 250 - 215 = 35 holds four letters and the ellipsis. In the last case the chip is 16
        // + 17 + 16 + 4 + 24 = 77.
        const CaptionLayout layout = make(caption, c.maxWidth);
        EXPECT_EQ(layout.title, QString::fromUtf8(c.title));
        EXPECT_EQ(layout.detail.has_value(), c.hasDetail);
        std::vector<QString> verbs;
        for (const auto& hint : layout.hints) {
            verbs.push_back(hint.verb);
        }
        EXPECT_EQ(verbs, c.verbs);
        EXPECT_EQ(layout.size, (Size { c.width, 22 }));
    }
}

TEST_F(CaptionLayoutTest, TitleThatCannotShowOneCharacterIsDroppedNotEllipsised)
{
    // A limit of 20 less 16 of padding leaves 4 points, too few for a letter and the ellipsis.
    // Truncation alone would return a lone ellipsis here; the layout leaves the title empty
    // instead.
    const CaptionLayout layout = make(AimCaption { QStringLiteral("Title"), std::nullopt, {} }, 20);
    EXPECT_EQ(layout.title, QString());
    EXPECT_EQ(layout.titleFrame, Rect(8, 4, 0, 14));
    // The padding alone is 16, but the chip comes out as wide as it is tall, even past the limit
    // of 20.
    EXPECT_EQ(layout.size, (Size { 22, 22 }));
}

TEST_F(CaptionLayoutTest, EmptyPartsAreLeftOut)
{
    {
        SCOPED_TRACE("an empty detail counts as none");
        // The detail is present but holds an empty string, a different input from nullopt with the
        // same result: 14 + 16 = 30.
        const CaptionLayout layout = make(AimCaption { QStringLiteral("Ab"), QString(), {} }, 560);
        EXPECT_FALSE(layout.detail);
        EXPECT_EQ(layout.detailFrame, Rect());
        EXPECT_EQ(layout.size, (Size { 30, 22 }));
    }
    {
        SCOPED_TRACE("no title: the detail starts at the padding, the chip keeps the title gap");
        const CaptionLayout layout = make(AimCaption { QString(), QStringLiteral("Info"), {} }, 560);
        EXPECT_EQ(layout.detailFrame, Rect(8, 4, 24, 14));
        // 16 of padding, the 6 point title gap and 24 of detail make 46, so the spare 6 points end
        // up at the right.
        EXPECT_EQ(layout.size, (Size { 46, 22 }));
    }
    {
        SCOPED_TRACE("no title, no detail: the divider sits at the padding");
        const CaptionLayout layout = make(
            AimCaption { QString(), std::nullopt, { { QStringLiteral("K"), QStringLiteral("Go") } } }, 560);
        // With nothing before it the divider loses its leading gap of 8; the gap after it stays,
        // so the keycap starts at 8 + 1 + 8 = 17.
        EXPECT_EQ(layout.dividerFrame, Rect(8, 5, 1, 12));
        EXPECT_EQ(layout.hints.at(0).keyFrame, Rect(17, 3, 16, 16));
    }
    {
        SCOPED_TRACE("a hint without a key has no keycap and no gap before its verb");
        const CaptionLayout layout = make(
            AimCaption { QStringLiteral("T"), std::nullopt, { { QString(), QStringLiteral("Verb") } } }, 560);
        EXPECT_EQ(layout.dividerFrame, Rect(23, 5, 1, 12));
        EXPECT_EQ(layout.hints.at(0).keyFrame, Rect());
        EXPECT_EQ(layout.hints.at(0).verbFrame, Rect(32, 4, 24, 14));
        // Padding 16, title 7, divider 17 and verb 24.
        EXPECT_EQ(layout.size, (Size { 64, 22 }));
    }
    {
        SCOPED_TRACE("a hint with neither key nor verb is kept");
        const CaptionLayout layout
            = make(AimCaption { QString(), std::nullopt, { { QString(), QString() } } }, 560);
        ASSERT_EQ(layout.hints.size(), 1u);
        EXPECT_EQ(layout.hints[0].verbFrame, Rect());
        // The empty hint adds no width, but it still brings the divider: 16 + 17 = 33.
        EXPECT_EQ(layout.size, (Size { 33, 22 }));
    }
    {
        SCOPED_TRACE("the empty caption");
        const CaptionLayout layout = make(AimCaption {}, 560);
        EXPECT_EQ(layout.size, (Size { 22, 22 }));
        EXPECT_EQ(layout.dividerFrame, Rect());
        EXPECT_TRUE(layout.hints.empty());
    }
}

TEST_F(CaptionLayoutTest, KeycapsAreAtLeastSixteenWide)
{
    const AimCaption caption { QString(), std::nullopt,
        { { QStringLiteral("."), QString() }, { QStringLiteral("⌘⇧"), QString() } } };
    // There is no title or detail, so the divider sits at the padding and the first keycap starts
    // at 17.
    const CaptionLayout layout = make(caption, 560);
    ASSERT_EQ(layout.hints.size(), 2u);
    EXPECT_EQ(layout.hints[0].keyFrame.width(), 16); // 10 + 3
    EXPECT_EQ(layout.hints[1].keyFrame.width(), 22); // 10 + 12
    // A keycap without a verb takes no gap after it.
    EXPECT_EQ(layout.hints[1].keyFrame.minX(), 17 + 16 + 10);
}

} // namespace
} // namespace plim
