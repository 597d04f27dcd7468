#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTemplate.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

std::optional<QString> render(const AXTreeNode& tree, std::optional<Rect> clip = std::nullopt)
{
    return Renderer::forParse(clip).render(tree);
}

TEST(ContainerParserOwnText, ByRole)
{
    struct Case {
        const char* name;
        AXTreeNode node;
        std::optional<QString> text;
    };
    const Case cases[] = {
        { "no role", Ax(nullptr).value("x y z"), std::nullopt },
        { "static text value, collapsed", text("  two\n words "), "two words" },
        { "static text falls back to its title", Ax("AXStaticText").value("  ").title("Title"), "Title" },
        { "text field value", Ax("AXTextField").value("typed"), "typed" },
        // Read whole where its lines could not be placed: still its lines, each cleaned.
        { "text area value keeps its lines", Ax("AXTextArea").value("first  line\n\n second\tline \n"),
            "first line\nsecond line" },
        { "text area value of one line", Ax("AXTextArea").value("  one   line "), "one line" },
        { "text field value is one line", Ax("AXTextField").value("one\ntwo"), "one two" },
        { "text field ignores its title", Ax("AXTextField").title("Name"), std::nullopt },
        { "password field", Ax("AXTextField").subrole("AXSecureTextField").value("hunter2"), std::nullopt },
        { "button title", button("Save"), "Save" },
        { "button whose label repeats its title", button("Save").label("Save"), std::nullopt },
        { "button with children", button("Save").with({ text("x") }), std::nullopt },
        { "group", group().title("Toolbar"), std::nullopt },
        { "lone bullet", text("•"), std::nullopt },
        { "lone arrow", text("→"), std::nullopt },
        { "single digit", text("7"), "7" },
        { "single letter", text("a"), "a" },
        { "emoji", text("🔥"), "🔥" },
        { "three punctuation marks", text("..."), "..." },
        { "wide picture with a description", image("A dog on a beach").at(0, 0, 200, 100), std::nullopt },
        { "icon with one word", image("Settings").at(0, 0, 16, 16), "Settings" },
        { "icon with two words", image("Open settings").at(0, 0, 16, 16), std::nullopt },
        { "unframed picture with one word", image("Logo"), "Logo" },
        { "large emoji picture", image("👍").at(0, 0, 300, 300), "👍" },
        { "picture label present but blank hides its title", image(" ").title("Logo"), std::nullopt },
        { "picture title when there is no label", Ax("AXImage").title("Logo"), "Logo" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ownText(c.node), c.text) << c.name;
    }
}

TEST(ContainerParserOwnText, EmojiOnly)
{
    EXPECT_TRUE(isEmojiOnly("👍🏽"));
    EXPECT_TRUE(isEmojiOnly("❤️"));
    EXPECT_FALSE(isEmojiOnly("👍 ok"));
    EXPECT_FALSE(isEmojiOnly("🔥🔥🔥🔥🔥"));
    EXPECT_FALSE(isEmojiOnly(""));
    EXPECT_FALSE(isEmojiOnly("#"));
}

TEST(ContainerParserChildKeys, CountsFromTheLastForOwnText)
{
    const AXTreeNode tree = group({ text("first"), group({ text("deep") }), text("second"), Ax("AXImage"),
        Ax(nullptr).with({ text("x") }) });
    EXPECT_EQ(childKeys(tree, QString()),
        (QStringList { "/AXStaticText#1", "/AXGroup#0", "/AXStaticText#0", "/AXImage-", "/?#0" }));
    EXPECT_EQ(childKeys(tree.children[1], "/AXGroup#0"), (QStringList { "/AXGroup#0/AXStaticText#0" }));
}

TEST(ContainerParserWalk, InlineRunsMergeWithoutFrames)
{
    // A button's texts come out as one line (its lone star symbol says nothing and is dropped);
    // a heading among the pieces prevents the merge.
    EXPECT_EQ(render(button("").with({ text("★"), text("Star"), text("12") })), "Star 12");
    EXPECT_EQ(render(button("").with({ text("⭐"), text("Star") })), "⭐ Star");
    EXPECT_EQ(render(group({ text("Hello"), text("world") })), "Hello world");
    EXPECT_EQ(
        render(group({ heading({ text("Title") }), text("Hello"), text("world") })), "Title\nHello\nworld");
    EXPECT_EQ(render(group({ group({ text("a"), text("b") }), text("c") })), "a b\nc");
}

TEST(ContainerParserWalk, BlocksAreSetApartByBlankLines)
{
    const AXTreeNode table = node("AXTable", { node("AXRow", { node("AXCell", { text("cell") }) }) });
    EXPECT_EQ(render(group({ text("before"), table, text("after") })), "before\n\ncell\n\nafter");
    // A list whose items give no text still closes the flow: two flows, one line break.
    const AXTreeNode emptyList = list({ group({ text("x").truncated() }), group({ text("y").truncated() }) });
    EXPECT_EQ(render(group({ text("before"), emptyList, text("after") })), "before\nafter");
    // A run of text lines with no text counts as a block too.
    const AXTreeNode blankLines = node("AXTextArea", { lineNode(" "), lineNode("\n") });
    EXPECT_EQ(render(group({ text("before"), blankLines, text("after") })), "before\nafter");
}

TEST(ContainerParserWalk, InlineRunBeforeABlockIsJoined)
{
    const AXTreeNode table = node("AXTable", { node("AXRow", { node("AXCell", { text("cell") }) }) });
    EXPECT_EQ(render(group({ text("one"), text("two"), table, text("three") })), "one two\n\ncell\n\nthree");
}

TEST(ContainerParserWalk, TinyNodesWithChildrenAreSkipped)
{
    EXPECT_EQ(render(group({ text("shown"), group({ text("big child").at(0, 0, 300, 20) }).at(0, 0, 2, 2) })),
        "shown");
    EXPECT_EQ(render(group({ text("shown"), text("tiny").at(0, 0, 2, 2) })), "shown");
}

TEST(ContainerParserWalk, FailedTableFallsThroughToItsChildren)
{
    const AXTreeNode table = node("AXTable", { text("Loose text").at(0, 0, 100, 20) });
    EXPECT_EQ(render(table, Rect(0, 0, 400, 400)), "Loose text");
}

TEST(ContainerParserWalk, ClipCompletesCutParagraphs)
{
    // The small word's frame is only partly inside the clip, but it lies inside the line of the
    // visible words, so it is put back; a box outside every visible paragraph stays out.
    const AXTreeNode tree = group({
        text("Large").at(0, 0, 60, 30),
        text("small").at(70, 16, 40, 14),
        text("words").at(120, 0, 60, 30),
        text("far below").at(0, 24, 100, 20),
    });
    EXPECT_EQ(render(tree, Rect(0, 0, 400, 22)), "Large small words");
    EXPECT_EQ(render(tree), "Large small words\nfar below");
}

// A clipped read passes by what lies off screen, but not what would still close the running text
// there: a run of text lines off screen splits the visible words as it always did; a table whose
// rows are all off screen, or a plain group, does not. However much of the page lies beyond.
TEST(ContainerParserWalk, AClippedReadPassesByOnlyWhatAddsNothing)
{
    const Rect clip(0, 0, 400, 40);
    const auto page = [](const AXTreeNode& offScreen) {
        std::vector<Ax> far;
        for (int i = 0; i < 50; ++i) {
            far.push_back(group({ text("far away").at(0, 1000 + 30.0 * i, 100, 20) }).at(0, 1000 + 30.0 * i, 400, 24));
        }
        Ax tree = group({ text("left").at(0, 10, 60, 20), offScreen, text("right").at(80, 10, 60, 20),
            text("tail").at(150, 24, 40, 30) });
        for (const Ax& piece : far) {
            tree.add(piece);
        }
        return AXTreeNode(tree);
    };
    const AXTreeNode table
        = node("AXTable", { node("AXRow", { node("AXCell", { text("cell").at(0, 900, 50, 20) }) }) }).at(0, 900, 400, 30);
    const AXTreeNode lines = node("AXTextArea", { lineNode("line").at(0, 950, 100, 20) }).at(0, 950, 400, 30);
    const AXTreeNode plain = group({ text("hidden").at(0, 800, 100, 20) }).at(0, 800, 400, 30);
    for (const auto& [offScreen, expected] : { std::pair { table, "left right\ntail" },
             std::pair { lines, "left\nright\ntail" }, std::pair { plain, "left right\ntail" } }) {
        EXPECT_EQ(render(page(offScreen), clip), QString::fromUtf8(expected));
    }
}

TEST(ContainerParserWalk, TemplatesApplyOnlyToBoxesWithoutFrames)
{
    Renderer::Template layout;
    layout.lineOf = { { "/AXStaticText#1", 1 }, { "/AXStaticText#0", 0 } };
    layout.keys = { "/AXStaticText#1", "/AXStaticText#0" };
    const AXTreeNode unframed = group({ text("Author"), text("Title") });
    EXPECT_EQ(Renderer::forParse(std::nullopt).render(unframed, &layout), "Title\nAuthor");
    const AXTreeNode framed = group({ text("Author").at(0, 0, 60, 20), text("Title").at(0, 30, 60, 20) });
    EXPECT_EQ(Renderer::forParse(std::nullopt).render(framed, &layout), "Author\nTitle");
}

TEST(ContainerParserTemplateText, KnownHiddenBadgesAndUnknown)
{
    Renderer::Template layout;
    layout.lineOf = { { "/a", 0 }, { "/b", 1 }, { "/c", 0 } };
    layout.hidden = { "/h" };
    layout.badges = { "/c" };
    auto box = [](const char* text, const char* key, int line) {
        return TextBox { QString::fromUtf8(text), std::nullopt, false, line, QString::fromUtf8(key) };
    };
    EXPECT_EQ(Renderer::templateText({ box("B", "/b", 0), box("A", "/a", 1), box("H", "/h", 2),
                                         box("C", "/c", 3), box("u", "/u", -1) },
                  layout),
        "A [C]\nB\nu");
    // Fewer than half of the boxes known: no text from the template.
    EXPECT_FALSE(Renderer::templateText({ box("A", "/a", 0), box("x", "/x", 1), box("y", "/y", 2) }, layout));
    Renderer::Template empty;
    EXPECT_FALSE(Renderer::templateText({ box("A", "/a", 0) }, empty));
}

TEST(ContainerParserWalk, BoxesGetLinesAndKeys)
{
    const Renderer renderer = Renderer::forParse(std::nullopt);
    const AXTreeNode tree = group({ text("one"), group({ text("two"), text("three") }) });
    WalkState state;
    renderer.collectSegments(tree, state);
    renderer.closeFlow(state, tree);
    ASSERT_EQ(state.segments.size(), 1u);
    const auto& boxes = state.segments[0].asFlow()->boxes;
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].key, "/AXStaticText#0");
    EXPECT_EQ(boxes[1].key, "/AXGroup#0/AXStaticText#1");
    EXPECT_EQ(boxes[2].key, "/AXGroup#0/AXStaticText#0");
    // The inner pair is one inline run; the outer counts (1, 2) are not.
    EXPECT_EQ(boxes[1].line, boxes[2].line);
    EXPECT_NE(boxes[0].line, boxes[1].line);
}

TEST(ContainerParserWalk, DeepChainAndWideSiblingsDoNotOverflow)
{
    AXTreeNode chain = text("bottom");
    for (int i = 0; i < 100'000; ++i) {
        AXTreeNode parent = group();
        parent.frame = Rect(0, 0, 300, 300);
        parent.children.push_back(std::move(chain));
        chain = std::move(parent);
    }
    AXCapture deep;
    deep.root = std::move(chain);
    EXPECT_EQ(parse(deep), "bottom");
    EXPECT_EQ(parseBlock(deep, Rect(0, 0, 10, 10)), "bottom");
    EXPECT_EQ(blockFrames(deep, FrameCut::keep).size(), 0u);
    dismantle(deep.root);

    AXTreeNode wide = group();
    for (int i = 0; i < 100'000; ++i) {
        wide.children.push_back(text("w"));
    }
    const std::optional<QString> once = parse(capture(wide));
    ASSERT_TRUE(once);
    // One line of 199,999 characters without a line break: its first 20,000 characters.
    EXPECT_EQ(once->size(), 20'000);
    EXPECT_TRUE(once->startsWith("w w w"));
}

TEST(ContainerParserWalk, DeeplyNestedListsStayWithinTheStack)
{
    // Each level is a list of two items, one of which holds the next level: rendering a list
    // renders its items, so nesting past the bound is read as ordinary content.
    AXTreeNode nested = list({ group({ text("leaf a") }), group({ text("leaf b") }) });
    for (int i = 0; i < 2'000; ++i) {
        AXTreeNode outer = list({ group({ text("item") }) });
        outer.children.push_back(group());
        outer.children.back().children.push_back(std::move(nested));
        nested = std::move(outer);
    }
    AXCapture deep;
    deep.root = std::move(nested);
    const std::optional<QString> text = parse(deep);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->startsWith("item\n\nitem\n\nitem"));
    EXPECT_TRUE(text->endsWith("leaf a leaf b") || text->endsWith("leaf a\nleaf b"))
        << text->right(60).toStdString();
    dismantle(deep.root);
}

} // namespace
} // namespace plim::test
