#include "capture/support/CaptureFixture.h"

#include "capture/elements/AXCalls.h"
#include "capture/targeting/AccessibilityTextAim.h"
#include "capture/elements/ResilientText.h"
#include "platform/sim/SimTextLayout.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;
using TextRangeTarget::Aim;
using TextRangeTarget::Granularity;

// One window holding the text element #area described by `area` (its frame and text style),
// with `text` as its value. Cells are 8 x 16 unless the description says otherwise.
class TextAim : public AccessibilityFixture {
protected:
    void load(const QString& area, const QString& text, const QString& children = {})
    {
        sim().load(QStringLiteral("app pid=100 #app\n  AXWindow frame=0,0,800,800 #win\n    ") + area
            + QStringLiteral(" #area\n") + children);
        sim().setAttribute(QStringLiteral("area"), QStringLiteral("AXValue"), AXValue::fromString(text));
    }
    std::optional<Aim> aim(Point point)
    {
        return textAim(ax(), m_platform.clock(), element(QStringLiteral("area")), point);
    }
    std::size_t reads(const QString& attribute)
    {
        return sim().callLog().readCount(QStringLiteral("area"), attribute);
    }
};

TEST_F(TextAim, APasswordFieldGivesNoAimWhateverIsUnderThePointer)
{
    load(QStringLiteral("AXTextArea:AXSecureTextField frame=10,30,400,400"), QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(aim(Point { 12, 32 }), std::nullopt);
    EXPECT_EQ(reads(QStringLiteral("AXStringForRange")), 0u);
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 0u);
}

TEST_F(TextAim, ALineUnderThePointerIsAimedWithItsRectangle)
{
    // Lines at y 30, 46, 62, 78 in a text area; the pointer on "gamma", the middle of a paragraph.
    load(QStringLiteral("AXTextArea frame=10,30,400,400"),
        QStringLiteral("alpha beta\ngamma\n\ndelta\nepsilon"));
    const std::optional<Aim> paragraph = aim(Point { 20, 50 });
    ASSERT_TRUE(paragraph.has_value());
    EXPECT_EQ(*paragraph,
        (Aim { AXRange { 0, 17 }, QStringLiteral("alpha beta\ngamma"), Rect(10, 30, 80, 32),
            Granularity::paragraph, 2 }));
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 1u);
    EXPECT_EQ(reads(QStringLiteral("AXVisibleCharacterRange")), 1u);

    // Right of the end of "gamma": no character there, the bisection finds the row.
    const std::optional<Aim> right = aim(Point { 300, 50 });
    ASSERT_TRUE(right.has_value());
    EXPECT_EQ(right->range, (AXRange { 0, 17 }));
}

TEST_F(TextAim, AnEmptyLineGivesABlankAimAsWideAsTheElement)
{
    load(QStringLiteral("AXTextArea frame=10,30,400,400"),
        QStringLiteral("alpha beta\ngamma\n\ndelta\nepsilon"));
    const std::optional<Aim> blank = aim(Point { 12, 66 });
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(*blank, (Aim { AXRange { 17, 1 }, QString(), Rect(10, 62, 400, 16), Granularity::line, 1 }));
    EXPECT_TRUE(blank->isBlank());
}

TEST_F(TextAim, NoAimOffTheTextOrOutsideTheVisibleRange)
{
    load(QStringLiteral("AXTextArea frame=10,30,400,400"), QStringLiteral("one\ntwo\nthree\nfour"));
    // More than half a line below the last line (78..94).
    EXPECT_EQ(aim(Point { 12, 103 }), std::nullopt);
    // A character outside the visible range.
    sim().setAttribute(QStringLiteral("area"), QStringLiteral("AXVisibleCharacterRange"),
        AXValue::fromRange(AXRange { 0, 8 }));
    EXPECT_EQ(aim(Point { 12, 66 }), std::nullopt);
    EXPECT_TRUE(aim(Point { 12, 50 }).has_value());
}

// A paragraph ends at a blank line or at the edge of the visible range; the line beyond is told
// apart by its range and text alone, so its bounds are never asked.
struct ParagraphEdgeCase {
    const char* name;
    QString text;
    std::optional<AXRange> visible;
    Point point;
    AXRange aimed;
    AXRange beyond;
};

class ParagraphEdges : public TextAim, public ::testing::WithParamInterface<ParagraphEdgeCase> { };

TEST_P(ParagraphEdges, AreFoundWithoutMeasuringTheLineBeyond)
{
    const ParagraphEdgeCase& row = GetParam();
    load(QStringLiteral("AXTextArea frame=10,30,400,400"), row.text);
    if (row.visible) {
        sim().setAttribute(
            QStringLiteral("area"), QStringLiteral("AXVisibleCharacterRange"), AXValue::fromRange(*row.visible));
    }
    const std::optional<Aim> found = aim(row.point);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->range, row.aimed);
    for (const sim::SimAccessibilityCall& call : sim().callLog().callsOn(QStringLiteral("area"))) {
        if (call.attributes == QStringList { QStringLiteral("AXBoundsForRange") } && call.argument) {
            EXPECT_NE(call.argument->asRange(), row.beyond) << row.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TextAim, ParagraphEdges,
    ::testing::Values(
        // Lines at y 30, 46, 62 (blank), 78 and 94.
        ParagraphEdgeCase { "blankLineBelow", QStringLiteral("alpha beta\ngamma\n\ndelta\nepsilon"), std::nullopt,
            Point { 20, 50 }, AXRange { 0, 17 }, AXRange { 17, 1 } },
        ParagraphEdgeCase { "blankLineAbove", QStringLiteral("alpha beta\ngamma\n\ndelta\nepsilon"), std::nullopt,
            Point { 20, 82 }, AXRange { 18, 13 }, AXRange { 17, 1 } },
        ParagraphEdgeCase { "endOfTheVisibleRange", QStringLiteral("one\ntwo\nthree\nfour"), AXRange { 0, 8 },
            Point { 12, 50 }, AXRange { 0, 8 }, AXRange { 8, 5 } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAim, ALowElementGivesNoAimAndNoChildBlock)
{
    load(QStringLiteral("AXTextArea frame=10,30,400,29"), QStringLiteral("one\ntwo\nthree\nfour"),
        QStringLiteral("      AXStaticText value=\"first\" frame=10,30,400,14\n"
                       "      AXStaticText value=\"second\" frame=10,44,400,15\n"));
    EXPECT_EQ(aim(Point { 12, 32 }), std::nullopt);
}

TEST_F(TextAim, OneLineInATallElementFallsBackToTheChildBlockUnderThePointer)
{
    load(QStringLiteral("AXGroup frame=10,30,400,100"), QString(),
        QStringLiteral("      AXStaticText value=\"first block\" frame=10,30,400,50\n"
                       "      AXStaticText value=\"second block\" frame=10,80,400,70\n"));
    sim().setAttribute(
        QStringLiteral("area"), QStringLiteral("AXRole"), AXValue::fromString(QStringLiteral("AXTextArea")));
    sim().setAttribute(
        QStringLiteral("area"), QStringLiteral("AXValue"), AXValue::fromString(QStringLiteral("one line")));
    const std::optional<Aim> block = aim(Point { 20, 100 });
    ASSERT_TRUE(block.has_value());
    // The child's frame cut to the element's.
    EXPECT_EQ(*block,
        (Aim { AXRange { 0, 0 }, QStringLiteral("second block"), Rect(10, 80, 400, 50),
            Granularity::paragraph, 1 }));
    EXPECT_EQ(aim(Point { 20, 500 }), std::nullopt);
}

// The child block under the pointer in a text area of one line, as toolkits give them: a block
// of its own text, a hidden one, an empty viewport, a group holding text. A block without
// children whose own answers make no text gives none whatever its states, which are then not
// asked: the empty viewport of a text view is met on every aim below the view's text.
struct ChildBlockCase {
    const char* name;
    QString block;
    QString inside;
    std::optional<QString> text;
    std::size_t stateReads;
};

class ChildBlocks : public TextAim, public ::testing::WithParamInterface<ChildBlockCase> { };

TEST_P(ChildBlocks, GiveTheTextTheirCaptureGives)
{
    const ChildBlockCase& row = GetParam();
    load(QStringLiteral("AXTextArea frame=10,30,400,100"), QStringLiteral("one line"),
        QStringLiteral("      ") + row.block + QStringLiteral(" frame=10,30,400,100 #block\n") + row.inside
            + QStringLiteral("      AXScrollBar frame=400,30,10,100\n"));
    const std::optional<Aim> found = aim(Point { 20, 100 });
    EXPECT_EQ(found ? std::optional(found->text) : std::nullopt, row.text);
    EXPECT_EQ(sim().callLog().readCount(QStringLiteral("block"), QStringLiteral("AXHidden")), row.stateReads);
}

INSTANTIATE_TEST_SUITE_P(TextAim, ChildBlocks,
    ::testing::Values(ChildBlockCase { "emptyViewport", QStringLiteral("AXGroup"), {}, std::nullopt, 0 },
        ChildBlockCase { "emptyGroupMarkedHidden", QStringLiteral("AXGroup hidden"), {}, std::nullopt, 0 },
        ChildBlockCase { "staticText", QStringLiteral("AXStaticText value=\"a block\""), {}, QStringLiteral("a block"), 1 },
        ChildBlockCase { "hiddenStaticText", QStringLiteral("AXStaticText value=\"a block\" hidden"), {}, std::nullopt, 1 },
        ChildBlockCase { "titledGroup", QStringLiteral("AXGroup title=\"Titled\""), {}, std::nullopt, 0 },
        ChildBlockCase { "groupHoldingText", QStringLiteral("AXGroup"),
            QStringLiteral("        AXStaticText value=\"inner text\" frame=10,30,400,20\n"),
            QStringLiteral("inner text"), 1 },
        ChildBlockCase { "hiddenGroupHoldingText", QStringLiteral("AXGroup hidden"),
            QStringLiteral("        AXStaticText value=\"inner text\" frame=10,30,400,20\n"), std::nullopt, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct ParagraphCase {
    const char* name;
    QString area;
    QString text;
    Point point;
    AXRange range;
    Granularity granularity;
    int lines;
};

class Paragraphs : public TextAim, public ::testing::WithParamInterface<ParagraphCase> { };

TEST_P(Paragraphs, GrowWithinTheirLimits)
{
    const ParagraphCase& row = GetParam();
    load(row.area, row.text);
    const std::optional<Aim> found = aim(row.point);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->range, row.range);
    EXPECT_EQ(found->granularity, row.granularity);
    EXPECT_EQ(found->lines, row.lines);
}

QString repeated(const QString& line, int times)
{
    return line.repeated(times);
}

INSTANTIATE_TEST_SUITE_P(TextAim, Paragraphs,
    ::testing::Values(
        // Soft-wrapped lines of 10 units: 20 lines make one paragraph, 21 give the pointed line.
        ParagraphCase { "twentyLinesWhole", QStringLiteral("AXTextArea frame=10,30,400,400 wrap=10"),
            QString(200, u'a'), Point { 12, 30 + 16 * 5 + 4 }, AXRange { 0, 200 }, Granularity::paragraph,
            20 },
        ParagraphCase { "twentyOneLinesGiveTheLine", QStringLiteral("AXTextArea frame=10,30,400,400 wrap=10"),
            QString(210, u'a'), Point { 12, 30 + 16 * 5 + 4 }, AXRange { 50, 10 }, Granularity::line, 1 },
        // Seven hard line breaks in a fixed-width font: the pointed line.
        ParagraphCase { "monospacedCode", QStringLiteral("AXTextArea frame=10,30,400,400"),
            repeated(QStringLiteral("mill\n"), 7) + QStringLiteral("end"), Point { 12, 30 + 16 * 2 + 4 },
            AXRange { 10, 5 }, Granularity::line, 1 },
        ParagraphCase { "proportionalVerse", QStringLiteral("AXTextArea frame=10,30,400,400 proportional"),
            repeated(QStringLiteral("mill\n"), 7) + QStringLiteral("end"), Point { 12, 30 + 16 * 2 + 4 },
            AXRange { 0, 38 }, Granularity::paragraph, 8 },
        ParagraphCase { "fiveBreaksKeepTheParagraph", QStringLiteral("AXTextArea frame=10,30,400,400"),
            repeated(QStringLiteral("mill\n"), 5) + QStringLiteral("end"), Point { 12, 30 + 16 * 2 + 4 },
            AXRange { 0, 28 }, Granularity::paragraph, 6 },
        // Neither a narrow nor a wide character within reach: counted as proportional.
        ParagraphCase { "noSampleCharacters", QStringLiteral("AXTextArea frame=10,30,400,400"),
            repeated(QStringLiteral("xyz\n"), 7) + QStringLiteral("end"), Point { 12, 30 + 16 * 2 + 4 },
            AXRange { 0, 31 }, Granularity::paragraph, 8 },
        // A gap of half a line height after each line break parts paragraphs; a smaller one does not.
        ParagraphCase { "gapOfHalfALine", QStringLiteral("AXTextArea frame=10,30,400,400 wrap=5 gap=8"),
            QStringLiteral("abcdefghij\nklmnopqrst"), Point { 12, 30 + 32 + 8 + 4 }, AXRange { 11, 10 },
            Granularity::paragraph, 2 },
        ParagraphCase { "smallerGap", QStringLiteral("AXTextArea frame=10,30,400,400 wrap=5 gap=7"),
            QStringLiteral("abcdefghij\nklmnopqrst"), Point { 12, 30 + 32 + 7 + 4 }, AXRange { 0, 21 },
            Granularity::paragraph, 4 },
        // Twenty-five touching lines that gaps part into paragraphs of two: the pointed one (the third,
        // rows at y 110 and 126).
        ParagraphCase { "gapsWithinALongRun", QStringLiteral("AXTextArea frame=10,30,400,600 wrap=5 gap=8"),
            repeated(QStringLiteral("abcdefghij\n"), 12) + QStringLiteral("end"), Point { 12, 30 + 80 + 4 },
            AXRange { 22, 11 }, Granularity::paragraph, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

// A run of touching lines longer than the largest paragraph gives the pointed line; of the others
// only the first character is measured, never the whole line (which a toolkit may measure one
// character at a time).
TEST_F(TextAim, ARunLongerThanTheLargestParagraphMeasuresOnlyFirstCharacters)
{
    load(QStringLiteral("AXTextArea frame=10,30,400,600 wrap=10"), QString(300, u'a'));
    const std::optional<Aim> found = aim(Point { 12, 30 + 16 * 5 + 4 });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->range, (AXRange { 50, 10 }));
    EXPECT_EQ(found->granularity, Granularity::line);
    std::vector<AXRange> whole;
    for (const sim::SimAccessibilityCall& call : sim().callLog().callsOn(QStringLiteral("area"))) {
        if (call.attributes == QStringList { QStringLiteral("AXBoundsForRange") } && call.argument
            && call.argument->asRange() && call.argument->asRange()->length > 1) {
            whole.push_back(*call.argument->asRange());
        }
    }
    EXPECT_EQ(whole, (std::vector<AXRange> { AXRange { 50, 10 } }));
}

TEST_F(TextAim, WhenTheWholeRangeCannotBeReadTheLinesAreJoined)
{
    load(
        QStringLiteral("AXTextArea frame=10,30,400,400 wrap=5"), QStringLiteral("abcdefghij \n\nlast\nx\ny"));
    const QString text = QStringLiteral("abcdefghij \n\nlast\nx\ny");
    const sim::SimTextLayout layout(
        text, Point { 10, 30 }, sim::SimTextStyle { Size { 8, 16 }, 5, 0, false });
    sim().setParameterizedHandler(
        QStringLiteral("area"), QStringLiteral("AXStringForRange"), [layout](const AXValue& parameter) {
            const AXRange range = *parameter.asRange();
            if (range.length > 6) {
                return AXResult<AXValue>(AXError::cannotComplete);
            }
            return AXResult<AXValue>(AXValue::fromString(*layout.stringForRange(range)));
        });
    const std::optional<Aim> found = aim(Point { 12, 34 });
    ASSERT_TRUE(found.has_value());
    // Two soft-wrapped lines up to the blank line: ten units, too long for the element to answer.
    EXPECT_EQ(found->range, (AXRange { 0, 10 }));
    EXPECT_EQ(found->text, QStringLiteral("abcdefghij"));
}

// A busy application answers some position reads after their time-out. Such a read says nothing
// of the text: it is asked again, and when it stays unanswered the caret stands in for the point.
class LateTextAim : public TextAim {
protected:
    static constexpr const char* text = "alpha beta\ngamma\n\ndelta\nepsilon\nzeta";

    void SetUp() override
    {
        TextAim::SetUp();
        load(QStringLiteral("AXTextArea frame=10,30,400,400"), QString::fromLatin1(text));
    }
    // Answers the position reads as the element would, but `late` says which of them come too late.
    void answerLate(std::function<bool(const QString& attribute, const AXValue& parameter)> late)
    {
        const sim::SimTextLayout layout(QString::fromLatin1(text), Point { 10, 30 }, sim::SimTextStyle {});
        sim().setParameterizedHandler(QStringLiteral("area"), QStringLiteral("AXRangeForPosition"),
            [layout, late](const AXValue& parameter) {
                if (late(QStringLiteral("AXRangeForPosition"), parameter)) {
                    return AXResult<AXValue>(AXError::cannotComplete);
                }
                return AXResult<AXValue>(AXValue::fromRange(*layout.rangeForPosition(*parameter.asPoint())));
            });
        sim().setParameterizedHandler(QStringLiteral("area"), QStringLiteral("AXBoundsForRange"),
            [layout, late](const AXValue& parameter) {
                if (late(QStringLiteral("AXBoundsForRange"), parameter)) {
                    return AXResult<AXValue>(AXError::cannotComplete);
                }
                const std::optional<Rect> bounds = layout.boundsForRange(*parameter.asRange());
                return bounds ? AXResult<AXValue>(AXValue::fromRect(*bounds))
                              : AXResult<AXValue>(AXError::illegalArgument);
            });
    }
    std::optional<Aim> aim(Point point, bool& unanswered)
    {
        return textAim(ax(), m_platform.clock(), element(QStringLiteral("area")), point, &unanswered);
    }
};

TEST_F(LateTextAim, AReadAnsweredLateIsAskedAgain)
{
    // Every position read is late the first time it is asked.
    auto asked = std::make_shared<QSet<QString>>();
    answerLate([asked](const QString& attribute, const AXValue& parameter) {
        const std::optional<AXRange> range = parameter.asRange();
        const std::optional<Point> point = parameter.asPoint();
        const QString key = range
            ? QStringLiteral("%1 %2,%3").arg(attribute).arg(range->location).arg(range->length)
            : QStringLiteral("%1 %2,%3").arg(attribute).arg(point->x).arg(point->y);
        if (asked->contains(key)) {
            return false;
        }
        asked->insert(key);
        return true;
    });
    bool unanswered = false;
    // "delta" (row 4, y 78..94), its own paragraph.
    const std::optional<Aim> found = aim(Point { 20, 82 }, unanswered);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text, QStringLiteral("delta\nepsilon\nzeta"));
    EXPECT_FALSE(unanswered);
}

TEST_F(LateTextAim, WhereNoPositionIsAnsweredOnlyTheCaretsParagraphUnderThePointerIsAimed)
{
    // The point is never placed: every read of one character's box, but those of the first and
    // the last character, and the position read stay late however often they are asked.
    const std::int64_t last = QString::fromLatin1(text).size() - 1;
    answerLate([last](const QString& attribute, const AXValue& parameter) {
        if (attribute == QLatin1String("AXRangeForPosition")) {
            return true;
        }
        const AXRange range = *parameter.asRange();
        return range.length == 1 && range.location != 0 && range.location != last;
    });
    // The caret in "alpha beta" (rows 30..62), the pointer on "gamma".
    sim().setAttribute(
        QStringLiteral("area"), QStringLiteral("AXSelectedTextRange"), AXValue::fromRange(AXRange { 2, 0 }));
    bool unanswered = false;
    const std::optional<Aim> found = aim(Point { 20, 50 }, unanswered);
    EXPECT_TRUE(unanswered);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->text, QStringLiteral("alpha beta\ngamma"));

    // The pointer on "delta", away from the caret: no aim, rather than another paragraph.
    unanswered = false;
    EXPECT_EQ(aim(Point { 20, 82 }, unanswered), std::nullopt);
    EXPECT_TRUE(unanswered);

    // Without a caret to read there is no aim either.
    sim().removeAttribute(QStringLiteral("area"), QStringLiteral("AXSelectedTextRange"));
    unanswered = false;
    EXPECT_EQ(aim(Point { 20, 50 }, unanswered), std::nullopt);
    EXPECT_TRUE(unanswered);
}

TEST_F(TextAim, TheAimIsCutToTheElementFrame)
{
    load(QStringLiteral("AXTextArea frame=10,30,40,100"), QStringLiteral("a long first line\n\nc\nd\ne"));
    const std::optional<Aim> found = aim(Point { 12, 34 });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->rect, Rect(10, 30, 40, 16));
}

TEST_F(TextAim, CharactersAfterASurrogatePairAreFoundByTheirUnits)
{
    // "a", an emoji (two units, two cells), "b": the pointer on "b" at x 34..42.
    load(QStringLiteral("AXTextArea frame=10,30,400,400 proportional"),
        QString::fromUtf16(u"a\U0001F600b mill\n\nx\ny\nz"));
    const std::optional<Aim> found = aim(Point { 36, 34 });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->range, (AXRange { 0, 10 }));
    EXPECT_EQ(found->text, QString::fromUtf16(u"a\U0001F600b mill"));
}

struct BisectionCase {
    const char* name;
    Point point;
    std::optional<std::int64_t> index;
};

class Bisection : public TextAim, public ::testing::WithParamInterface<BisectionCase> {
protected:
    // The character under the point as the aim finds it in #area.
    std::optional<std::int64_t> characterAt(Point point)
    {
        const AXCalls calls(ax(), element(QStringLiteral("area")));
        ResilientText text(calls);
        return characterIndex(point, text);
    }
};

std::string bisectionName(const ::testing::TestParamInfo<BisectionCase>& info)
{
    return info.param.name;
}

// Without "AXRangeForPosition" the character is found by halving the range, row first.
TEST_P(Bisection, FindsTheCharacterUnderThePoint)
{
    // Rows at y 30, 46, 62: "abcd\n", "ef\n", "ghijk"; cells 8 pt wide from x 10.
    load(QStringLiteral("AXTextArea frame=10,30,400,400 unsupported=AXRangeForPosition"),
        QStringLiteral("abcd\nef\nghijk"));
    EXPECT_EQ(characterAt(GetParam().point), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(TextAim, Bisection,
    ::testing::Values(BisectionCase { "firstCharacter", Point { 11, 31 }, 0 },
        BisectionCase { "middleOfTheFirstRow", Point { 27, 40 }, 2 },
        BisectionCase { "lineFeedCell", Point { 43, 35 }, 4 },
        BisectionCase { "rightOfAShortRow", Point { 200, 50 }, 7 },
        BisectionCase { "lastCharacter", Point { 45, 70 }, 12 },
        BisectionCase { "belowTheText", Point { 20, 90 }, std::nullopt },
        BisectionCase { "aboveTheText", Point { 20, 20 }, std::nullopt }),
    bisectionName);

class BoxlessBreaksBisection : public Bisection { };

// A document viewer gives its line breaks no box (0 by 0, at the next row's left): the search
// passes over them wherever the halving lands on one.
TEST_P(BoxlessBreaksBisection, FindsTheCharacterUnderThePoint)
{
    // Rows at y 30, 46, 62, 78: "ab\n", "cd\n", "ef\n", "gh"; cells 8 pt wide from x 10.
    const QString words = QStringLiteral("ab\ncd\nef\ngh");
    load(QStringLiteral("AXTextArea frame=10,30,400,400 unsupported=AXRangeForPosition"), words);
    const sim::SimTextLayout layout(words, Point { 10, 30 }, sim::SimTextStyle {});
    sim().setParameterizedHandler(QStringLiteral("area"), QStringLiteral("AXBoundsForRange"),
        [words, layout](const AXValue& parameter) -> AXResult<AXValue> {
            const std::optional<AXRange> range = parameter.asRange();
            const std::optional<Rect> cell = range ? layout.boundsForRange(*range) : std::nullopt;
            if (!cell) {
                return AXError::illegalArgument;
            }
            if (range->length == 1 && words.at(range->location) == u'\n') {
                return AXValue::fromRect(Rect(cell->minX(), cell->maxY(), 0, 0));
            }
            return AXValue::fromRect(*cell);
        });
    EXPECT_EQ(characterAt(GetParam().point), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(TextAim, BoxlessBreaksBisection,
    ::testing::Values(BisectionCase { "firstCharacter", Point { 11, 31 }, 0 },
        BisectionCase { "secondRow", Point { 19, 50 }, 4 },
        BisectionCase { "thirdRow", Point { 11, 63 }, 6 },
        BisectionCase { "lastCharacter", Point { 19, 80 }, 10 },
        BisectionCase { "rightOfARow", Point { 200, 50 }, 4 },
        BisectionCase { "belowTheText", Point { 20, 120 }, std::nullopt }),
    bisectionName);

// A KDE editor component gives the characters of the rows scrolled out of view no box: the search
// goes around that run to the rows on screen.
TEST_F(Bisection, RowsWithoutBoxesAreSearchedAround)
{
    // Ten rows of "row n ...\n" (10 units each) at y 30, 46, …; rows 2 to 9 out of view.
    QString words;
    for (int row = 0; row < 10; ++row) {
        words += QStringLiteral("row %1 ...\n").arg(row);
    }
    load(QStringLiteral("AXTextArea frame=10,30,400,400 unsupported=AXRangeForPosition"), words);
    const sim::SimTextLayout layout(words, Point { 10, 30 }, sim::SimTextStyle {});
    sim().setParameterizedHandler(QStringLiteral("area"), QStringLiteral("AXBoundsForRange"),
        [layout](const AXValue& parameter) -> AXResult<AXValue> {
            const std::optional<AXRange> range = parameter.asRange();
            const std::optional<Rect> cell = range ? layout.boundsForRange(*range) : std::nullopt;
            if (!cell) {
                return AXError::illegalArgument;
            }
            return AXValue::fromRect(range->location >= 20 ? Rect(10, 30, 0, 0) : *cell);
        });
    EXPECT_EQ(characterAt(Point { 27, 50 }), 12);
    EXPECT_EQ(characterAt(Point { 11, 31 }), 0);
}

TEST(SampleGlyphWidths, SkipsSpacesSurrogatesAndCharactersSeenBefore)
{
    sim::SimPlatform platform;
    platform.accessibility().load(QStringLiteral(
        "app pid=1\n  AXWindow frame=0,0,500,500\n    AXTextArea frame=0,0,400,400 proportional #area\n"));
    const QString text = QString::fromUtf16(u"\U0001F600 ii mm xyzw\n");
    platform.accessibility().setAttribute(
        QStringLiteral("area"), QStringLiteral("AXValue"), AXValue::fromString(text));
    const AXCalls calls(platform.accessibility(), platform.accessibility().element(QStringLiteral("area")));
    ResilientText reads(calls);
    QSet<char16_t> seen;
    std::optional<double> narrow;
    std::optional<double> wide;
    std::vector<double> others;
    ASSERT_TRUE(
        sampleGlyphWidths(TextRangeTarget::Line { AXRange { 0, text.size() }, text, Rect(0, 0, 100, 16) },
            seen, narrow, wide, others, reads));
    EXPECT_EQ(narrow, 4.0);
    EXPECT_EQ(wide, 12.0);
    EXPECT_EQ(others, (std::vector<double> { 8, 8, 8 })); // x, y, z; "w" is wide and already measured
    EXPECT_EQ(platform.accessibility().callLog().readCount(
                  QStringLiteral("area"), QStringLiteral("AXBoundsForRange")),
        5u);
    // The five were chosen before any was measured, and asked together first.
    std::vector<double> together;
    for (const sim::SimAccessibilityCall& call : platform.accessibility().callLog().callsOn(QStringLiteral("area"))) {
        if (call.attributes == QStringList { QStringLiteral("AXBoundsForCharacters") } && call.argument
            && call.argument->asList()) {
            for (const AXValue& index : *call.argument->asList()) {
                together.push_back(index.asNumber().value_or(-1));
            }
        }
    }
    EXPECT_EQ(together, (std::vector<double> { 3, 6, 9, 10, 11 }));
}

} // namespace
} // namespace plim::AccessibilityTarget
