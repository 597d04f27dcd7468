/*
 * Runs TextLineNodes against a simulated text element and checks which lines come back as nodes,
 * with what text and frame, and when the answer is nothing at all. A test sets the text first and
 * then calls the lines() helper, which takes the value and its length from the simulation, so the
 * two agree. The helper's defaults describe a request that succeeds for multi-line text, and a
 * test overrides the argument it is about. Two tests also look at how much was asked of the
 * element, and the last one feeds the nodes into TextRangeTarget to check that both halves fit
 * together.
 */
#include "capture/support/TextElementFixture.h"

#include "capture/parser/TextLineNodes.h"
#include "capture/parser/TextRangeTargetLineBlock.h"

namespace plim {
namespace {

using test::TextElementFixture;

class TextLineNodesTest : public TextElementFixture {
protected:
    // The defaults form an accepted request: a text area 400 high, no subrole, no clip and a stop
    // that answers false. setText has to come before the call, because the value is read from the
    // simulation at call time.
    std::optional<std::vector<AXTreeNode>> lines(
        std::optional<Rect> clip = std::nullopt, std::optional<QString> role = QStringLiteral("AXTextArea"),
        std::optional<QString> subrole = std::nullopt, std::optional<Rect> frame = Rect(10, 30, 400, 400),
        std::function<bool()> stop = [] { return false; })
    {
        const std::optional<AXValue> value
            = sim().storedAttribute(QStringLiteral("text"), QStringLiteral("AXValue"));
        const std::optional<QString> text = value ? value->asString() : std::nullopt;
        // The length is QString's size, so it counts UTF-16 units and includes the line breaks.
        // Without a stored string both text and count stay empty.
        const std::optional<std::int64_t> count
            = text ? std::optional(std::int64_t(text->size())) : std::nullopt;
        const TextLineNodes source(ax());
        // lineNodes needs this flag as an argument, but the helper drops it, so no test here sees
        // whether a read went unanswered.
        bool unanswered = false;
        return source.lineNodes(element(QStringLiteral("text")), role, subrole, count, frame, clip, stop, unanswered);
    }

    static QStringList values(const std::vector<AXTreeNode>& nodes)
    {
        QStringList out;
        for (const AXTreeNode& node : nodes) {
            // A node without a value shows up as "?" in the comparison, which avoids reading an
            // empty optional.
            out.append(node.value.value_or(QStringLiteral("?")));
        }
        return out;
    }
};

TEST_F(TextLineNodesTest, GivesOneStaticTextNodePerVisibleLine)
{
    setText(QStringLiteral("one\ntwo\nthree\nfour"));
    const std::optional<std::vector<AXTreeNode>> nodes = lines();
    ASSERT_TRUE(nodes.has_value());
    // The break stays in the value of the line it ends, so joining the values gives back the
    // original text.
    EXPECT_EQ(values(*nodes), (QStringList { "one\n", "two\n", "three\n", "four" }));
    AXTreeNode first;
    first.role = QStringLiteral("AXStaticText");
    first.subrole = QStringLiteral("PlimTextLine");
    first.value = QStringLiteral("one\n");
    first.frame = Rect(10, 30, 24, 16); // the line without its break
    EXPECT_EQ(nodes->front(), first);
    // The fourth line starts at 30 + 3 × 16 = 78, and its four characters are 32 wide.
    EXPECT_EQ(nodes->back().frame, Rect(10, 78, 32, 16));
}

struct RefusalCase {
    // Becomes part of the generated test name, so it must be unique within the suite and free of
    // spaces and punctuation.
    const char* name;
    std::optional<QString> role;
    std::optional<QString> subrole;
    std::optional<Rect> frame;
    std::optional<Rect> clip;
};

// Deriving from TextLineNodesTest gives the parameterised test the same lines() helper.
class LineNodeRefusals : public TextLineNodesTest, public ::testing::WithParamInterface<RefusalCase> { };

TEST_P(LineNodeRefusals, GiveNoLines)
{
    setText(QStringLiteral("one\ntwo\nthree\nfour"));
    const RefusalCase& row = GetParam();
    EXPECT_EQ(lines(row.clip, row.role, row.subrole, row.frame), std::nullopt);
}

// The rows stay close to the accepted request, so that a refusal points to the value that differs.
// In the last row the frame spans x 10 to 410 while the clip starts at x 500, so they share no
// area.
INSTANTIATE_TEST_SUITE_P(TextLineNodes, LineNodeRefusals,
    ::testing::Values(RefusalCase { "passwordArea", QStringLiteral("AXTextArea"),
                          QStringLiteral("AXSecureTextField"), Rect(10, 30, 400, 400), std::nullopt },
        RefusalCase { "noRole", std::nullopt, std::nullopt, Rect(10, 30, 400, 400), std::nullopt },
        RefusalCase {
            "button", QStringLiteral("AXButton"), std::nullopt, Rect(10, 30, 400, 400), std::nullopt },
        RefusalCase { "noFrame", QStringLiteral("AXTextArea"), std::nullopt, std::nullopt, std::nullopt },
        RefusalCase {
            "lowerThan30", QStringLiteral("AXTextArea"), std::nullopt, Rect(10, 30, 400, 29), std::nullopt },
        RefusalCase { "clipMissesFrame", QStringLiteral("AXTextArea"), std::nullopt, Rect(10, 30, 400, 400),
            Rect(500, 30, 50, 50) }),
    [](const auto& info) { return std::string(info.param.name); });

// Counterpart of the "lowerThan30" row: a height of 29 is refused and 30 is accepted, so the limit
// is inclusive.
TEST_F(TextLineNodesTest, ThirtyPointsHighIsEnough)
{
    setText(QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_TRUE(
        lines(std::nullopt, QStringLiteral("AXTextArea"), std::nullopt, Rect(10, 30, 400, 30)).has_value());
}

TEST_F(TextLineNodesTest, SingleLineTextAndBlankTextGiveNoLines)
{
    setText(QStringLiteral("just one line of text"));
    EXPECT_EQ(lines(), std::nullopt);
    // This text has several lines, so it is refused for holding nothing but white space, not for
    // its line count.
    setText(QStringLiteral("\n \n\t\n\n\n"));
    EXPECT_EQ(lines(), std::nullopt);
    setText(QString());
    EXPECT_EQ(lines(), std::nullopt);
}

TEST_F(TextLineNodesTest, TheClipSkipsLinesAboveEndsBelowAndWidensBlankLines)
{
    // Lines at y 30, 46, 62, 78, 94, 110.
    setText(QStringLiteral("one\ntwo\n\nfour\nfive\nsix"));
    const Rect clip(20, 50, 100, 40); // from y 50 to 90: lines two (46..62), blank (62..78), four (78..94)
    const std::optional<std::vector<AXTreeNode>> nodes = lines(clip);
    ASSERT_TRUE(nodes.has_value());
    // Line "one" ends at y 46, above the clip. Line "four" runs from 78 to 94 and is kept, since
    // overlapping the clip is enough.
    EXPECT_EQ(values(*nodes), (QStringList { "two\n", "\n", "four\n" }));
    // A blank line has no text width to report, so it takes x and width from the clip and keeps
    // its own y and height.
    EXPECT_EQ((*nodes)[1].frame, Rect(20, 62, 100, 16));
    // Reading stopped at "five", the first line starting at the clip's bottom: "six" was never bounded.
    bool boundedSix = false;
    for (const auto& call : sim().callLog().callsOn(QStringLiteral("text"))) {
        if (call.attributes.contains(QStringLiteral("AXBoundsForRange")) && call.argument
            && call.argument->asRange() == AXRange { 19, 3 }) {
            boundedSix = true;
        }
    }
    EXPECT_FALSE(boundedSix);
}

TEST_F(TextLineNodesTest, UnboundedBlankLinesAreLeftOutButAnUnboundedTextLineFailsTheWhole)
{
    const QString content = QStringLiteral("one\n\nthree\nfour\nfive");
    setText(content);
    const sim::SimTextLayout layout = layoutOf(content);
    std::int64_t failing = 4; // the blank line
    // The handler holds failing by reference, so the assignment further down changes its answers
    // for the second run without installing it again.
    answer(QStringLiteral("AXBoundsForRange"), [layout, &failing](const AXValue& parameter) {
        const AXRange range = *parameter.asRange();
        if (range.location == failing && range.length > 1) {
            return AXResult<AXValue>(AXError::failure);
        }
        // For the blank line at 4 even a range of length 1 must fail. For "three" at 5 a range of
        // length 1 still gets its bounds and longer ones fail.
        if (range.location == failing && failing == 4) {
            return AXResult<AXValue>(AXError::failure);
        }
        return AXResult<AXValue>(AXValue::fromRect(*layout.boundsForRange(range)));
    });
    std::optional<std::vector<AXTreeNode>> nodes = lines();
    ASSERT_TRUE(nodes.has_value());
    EXPECT_EQ(values(*nodes), (QStringList { "one\n", "three\n", "four\n", "five" }));

    failing = 5; // "three"
    EXPECT_EQ(lines(), std::nullopt);
}

TEST_F(TextLineNodesTest, AStopAnsweredTrueGivesNothingRatherThanPart)
{
    setText(QStringLiteral("one\ntwo\nthree\nfour\nfive"));
    int asked = 0;
    EXPECT_EQ(lines(std::nullopt, QStringLiteral("AXTextArea"), std::nullopt, Rect(10, 30, 400, 400),
                  [&asked] { return ++asked > 2; }),
        std::nullopt);
    // The third question is the first answered true. A count of exactly 3 shows that nothing is
    // asked after that, and the lines already read are dropped.
    EXPECT_EQ(asked, 3);
}

TEST_F(TextLineNodesTest, AtMost400Lines)
{
    QString content;
    for (int line = 0; line < 450; ++line) {
        content += QStringLiteral("line\n");
    }
    setText(content);
    const std::optional<std::vector<AXTreeNode>> nodes = lines();
    ASSERT_TRUE(nodes.has_value());
    // With no clip the walk goes on below the frame's bottom at y 430, so the limit of 400 is what
    // ends it.
    EXPECT_EQ(nodes->size(), 400u);
    // One read of the character count serves the whole walk, however many lines follow.
    EXPECT_EQ(reads(QStringLiteral("AXNumberOfCharacters")), 1u);
}

TEST_F(TextLineNodesTest, TheParserGivesOneParagraphPerLineEndingInABreak)
{
    setText(QStringLiteral("one\ntwo\nthree\nfour"));
    AXTreeNode area;
    area.role = QStringLiteral("AXTextArea");
    area.frame = Rect(10, 30, 400, 400);
    // The nodes go in just as TextLineNodes made them, so a change to the values or frames on
    // either side shows up here.
    area.children = *lines();
    const std::optional<TextRangeTarget::LineBlock> block
        = TextRangeTarget::textLineBlock(area, ContainerParser::Renderer::forParse(std::nullopt));
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(block->text, QStringLiteral("one\ntwo\nthree\nfour"));
    EXPECT_EQ(block->parts.size(), 4u);
}

} // namespace
} // namespace plim
