/*
 * Checks how ResilientText answers questions about lines and height when the element behind it
 * answers partly, wrongly or not at all. A test shapes the simulated element, may replace one
 * attribute's answer through answer(), then takes calls() and builds a ResilientText on them. Line
 * ranges come either from the element's line attributes or from a search for line feeds in a
 * window of text read around the index. An instance remembers its count, visible range, line
 * support and text window, so the tests count reads and build a new instance where answers must be
 * asked afresh.
 */
#include "capture/support/TextElementFixture.h"

#include "capture/elements/ResilientText.h"

namespace plim {
namespace {

using test::TextElementFixture;

class ResilientTextTest : public TextElementFixture { };

// Turns an optional range into the form an attribute answer takes: a range value when there is
// one, the illegalArgument error when there is none. A line the layout does not know thus reaches
// ResilientText as a failed read.
AXResult<AXValue> rangeAnswer(std::optional<AXRange> range)
{
    return range ? AXResult<AXValue>(AXValue::fromRange(*range))
                 : AXResult<AXValue>(AXError::illegalArgument);
}

TEST_F(ResilientTextTest, AnElementWithoutACountHasNoLinesAndIsAskedOnce)
{
    sim().removeAttribute(QStringLiteral("text"), QStringLiteral("AXValue"));
    const AXCalls raw = calls();
    ResilientText text(raw);
    // Four indexes are tried, yet the count is read once in total: a failed count is remembered
    // just like a good one, and without it no line attribute is tried.
    for (const std::int64_t index : { 0, 1, 5, 100 }) {
        EXPECT_EQ(text.lineRange(index), std::nullopt) << index;
    }
    EXPECT_FALSE(text.reportsLines());
    EXPECT_EQ(text.characterCount(), std::nullopt);
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 1u);
    EXPECT_EQ(reads(QStringLiteral("AXLineForIndex")), 0u);
}

TEST_F(ResilientTextTest, CountVisibleRangeAndLineSupportAreAskedOncePerInstance)
{
    // With their line feeds the lines take 4, 4, 6 and 5 units, 19 in all, so the probe falls on
    // indexes 0, 9 and 18.
    setText(QStringLiteral("one\ntwo\nthree\nfour\n"));
    const AXCalls raw = calls();
    ResilientText text(raw);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(text.characterCount(), 19);
        EXPECT_EQ(text.visibleRange(), (AXRange { 0, 19 }));
        EXPECT_TRUE(text.reportsLines());
    }
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 1u);
    EXPECT_EQ(reads(QStringLiteral("AXVisibleCharacterRange")), 1u);
    // The probe: first, middle and last index.
    EXPECT_EQ(reads(QStringLiteral("AXLineForIndex")), 3u);
    // The line found at each probed index is asked for its range too, so line support rests on
    // three complete pairs of reads.
    EXPECT_EQ(reads(QStringLiteral("AXRangeForLine")), 3u);

    // A fresh instance asks again: nothing lives beyond one aim.
    ResilientText again(raw);
    EXPECT_EQ(again.characterCount(), 19);
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 2u);
}

// One row: the text, the index asked about and the line expected around it, its line feed counted
// in. No expected value means the index lies on no line.
struct LineCase {
    const char* name;
    const char16_t* text;
    std::int64_t index;
    std::optional<AXRange> expected;
};

class LineRanges : public ResilientTextTest, public ::testing::WithParamInterface<LineCase> { };

// The same answers whether the element reports lines or they are found by the line-feed search.
TEST_P(LineRanges, AreTheSameByLineAttributesAndByLineFeedSearch)
{
    const LineCase& row = GetParam();
    setText(QString::fromUtf16(row.text));
    {
        const AXCalls raw = calls();
        ResilientText text(raw);
        EXPECT_EQ(text.lineRange(row.index), row.expected) << "reported lines";
    }
    // From here on the element refuses to name a line. Line support is remembered per instance, so
    // the search is reached through a new ResilientText built after this change.
    answer(
        QStringLiteral("AXLineForIndex"), [](const AXValue&) { return AXResult<AXValue>(AXError::failure); });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_EQ(text.lineRange(row.index), row.expected) << "line-feed search";
    EXPECT_FALSE(text.reportsLines());
}

// In "ab\ncd" the units are a 0, b 1, line feed 2, c 3 and d 4. Index 2 therefore still belongs to
// the first line, {0, 3}, while the last line has no break and is {3, 2}. Index 5 equals the
// length and is already outside.
INSTANTIATE_TEST_SUITE_P(ResilientText, LineRanges,
    ::testing::Values(LineCase { "beforeTheBreak", u"ab\ncd", 1, AXRange { 0, 3 } },
        LineCase { "theBreakItself", u"ab\ncd", 2, AXRange { 0, 3 } },
        LineCase { "lastLineWithoutBreak", u"ab\ncd", 3, AXRange { 3, 2 } },
        LineCase { "firstIndexOfAText", u"abcdef", 0, AXRange { 0, 6 } },
        LineCase { "pastTheEnd", u"ab\ncd", 5, std::nullopt },
        LineCase { "negative", u"ab\ncd", -1, std::nullopt },
        // "a", a surrogate pair, a line feed, "b": five UTF-16 units.
        LineCase { "afterASurrogatePair", u"a\U0001F600\nb", 2, AXRange { 0, 4 } },
        LineCase { "lineAfterASurrogatePair", u"a\U0001F600\nb", 4, AXRange { 4, 1 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResilientTextTest, TheLineFeedSearchNeedsBothEndsOfTheLineInsideItsWindow)
{
    // Without a line feed the single line runs from 0 to 10,000. A window that stops short of
    // either end cannot tell where the line begins or ends, so no range is given rather than one
    // cut off at the window's edge.
    setText(QString(10'000, u'x'));
    answer(
        QStringLiteral("AXLineForIndex"), [](const AXValue&) { return AXResult<AXValue>(AXError::failure); });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_EQ(text.lineRange(5000), std::nullopt);
    // Near the start the window reaches index 0 but not the end.
    EXPECT_EQ(text.lineRange(10), std::nullopt);
    // Near the end it reaches the end but not the start.
    EXPECT_EQ(text.lineRange(9990), std::nullopt);
}

TEST_F(ResilientTextTest, AnElementFailingTheLastProbeCountsAsNotReportingLines)
{
    const QString content = QStringLiteral("aaa\nbbb\nccc\nddd\neee");
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    // Index 18 is the last of 19 and the only one that fails; the probes at 0 and 9 are answered.
    // One failed probe is enough to switch the whole instance to the line-feed search, even for
    // index 5, which the element could have placed.
    answer(QStringLiteral("AXLineForIndex"), [layout](const AXValue& parameter) {
        const std::int64_t index = std::int64_t(*parameter.asNumber());
        if (index >= 18) {
            return AXResult<AXValue>(AXError::failure);
        }
        return AXResult<AXValue>(AXValue::fromNumber(double(*layout.lineForIndex(index))));
    });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_FALSE(text.reportsLines());
    EXPECT_EQ(text.lineRange(18), (AXRange { 16, 3 }));
    EXPECT_EQ(text.lineRange(5), (AXRange { 4, 4 }));
    EXPECT_EQ(reads(QStringLiteral("AXStringForRange")), 1u) << "one window serves nearby indexes";
}

TEST_F(ResilientTextTest, AReportedLineThatMissesTheIndexGivesNoLineAndNoSearch)
{
    const QString content = QStringLiteral("aaa\nbbb\nccc\nddd\neee");
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    // Line 1 is never probed (indexes 0, 9 and 18 lie on lines 0, 2 and 4).
    answer(QStringLiteral("AXRangeForLine"), [layout](const AXValue& parameter) {
        const std::int64_t line = std::int64_t(*parameter.asNumber());
        return rangeAnswer(line == 1 ? std::optional(AXRange { 0, 2 }) : layout.rangeForLine(line));
    });
    const AXCalls raw = calls();
    ResilientText text(raw);
    ASSERT_TRUE(text.reportsLines());
    EXPECT_EQ(text.lineRange(5), std::nullopt);
    EXPECT_EQ(text.lineRange(9), (AXRange { 8, 4 }));
    EXPECT_EQ(reads(QStringLiteral("AXStringForRange")), 0u);
}

TEST_F(ResilientTextTest, AWindowOfTheWrongLengthIsRefusedAndTheOldOneKept)
{
    QString content;
    for (int line = 0; line < 1000; ++line) {
        content += QStringLiteral("line %1\n").arg(line, 4, 10, QChar(u'0'));
    }
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    int stringReads = 0;
    answer(
        QStringLiteral("AXLineForIndex"), [](const AXValue&) { return AXResult<AXValue>(AXError::failure); });
    answer(QStringLiteral("AXStringForRange"), [layout, &stringReads](const AXValue& parameter) {
        ++stringReads;
        QString text = *layout.stringForRange(*parameter.asRange());
        // The second read is the one for index 9000, which lies outside the first window. It comes
        // back one unit short of the range asked for.
        if (stringReads == 2) {
            text.chop(1); // the text changed while it was read
        }
        return AXResult<AXValue>(AXValue::fromString(text));
    });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_EQ(text.lineRange(100), (AXRange { 100, 10 }));
    // The short window gives no line and must not replace the first one either: index 205 is then
    // answered with {200, 10} without a third read.
    EXPECT_EQ(text.lineRange(9000), std::nullopt);
    EXPECT_EQ(text.lineRange(205), (AXRange { 200, 10 }));
    EXPECT_EQ(stringReads, 2) << "the first window still served index 205";
}

struct MultilineCase {
    const char* name;
    const char16_t* text;
    bool expected;
};

class Multiline : public ResilientTextTest, public ::testing::WithParamInterface<MultilineCase> { };

TEST_P(Multiline, NeedsTheLastCharacterAboutThreeLinesBelowTheFirst)
{
    const QString content = QString::fromUtf16(GetParam().text);
    setText(content);
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_EQ(text.isMultiline(content.size()), GetParam().expected);
}

// The last character of "one\ntwo\nthree" sits two lines below the first, which is not enough; in
// "a\nb\nc\nd" it sits three lines below.
INSTANTIATE_TEST_SUITE_P(ResilientText, Multiline,
    ::testing::Values(MultilineCase { "oneLine", u"a single line of text", false },
        MultilineCase { "threeLines", u"one\ntwo\nthree", false },
        MultilineCase { "fourLines", u"a\nb\nc\nd", true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResilientTextTest, AFirstCharacterWithoutHeightIsNotMultiline)
{
    const QString content = QStringLiteral("a\nb\nc\nd\ne");
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    answer(QStringLiteral("AXBoundsForRange"), [layout](const AXValue& parameter) {
        Rect bounds = *layout.boundsForRange(*parameter.asRange());
        // Only a range starting at the first character loses its height. Five lines would
        // otherwise be enough, but with a height of zero there is nothing to measure the distance
        // in.
        if (parameter.asRange()->location == 0) {
            bounds.size.height = 0;
        }
        return AXResult<AXValue>(AXValue::fromRect(bounds));
    });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_FALSE(text.isMultiline(content.size()));
}

// A document viewer's page and a KDE editor component end their text in a line break with no box:
// the last character with one tells how far the text reaches.
TEST_F(ResilientTextTest, ATextEndingInABoxlessBreakIsMeasuredAtItsLastBox)
{
    const QString content = QStringLiteral("a\nb\nc\nd\n");
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    answer(QStringLiteral("AXBoundsForRange"), [layout, content](const AXValue& parameter) {
        Rect bounds = *layout.boundsForRange(*parameter.asRange());
        // The line feeds at 1, 3, 5 and 7 keep their place but lose their size. The text ends in
        // one, so the measure has to step back from 7 to the d at 6, which lies three lines below
        // the a.
        if (content.at(parameter.asRange()->location) == u'\n') {
            bounds.size = Size {};
        }
        return AXResult<AXValue>(AXValue::fromRect(bounds));
    });
    const AXCalls raw = calls();
    ResilientText text(raw);
    EXPECT_TRUE(text.isMultiline(content.size()));
}

} // namespace
} // namespace plim
