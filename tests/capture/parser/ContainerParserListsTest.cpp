#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTemplate.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

std::optional<Segment::Block> listBlock(const AXTreeNode& listNode, std::optional<Rect> clip = std::nullopt)
{
    const Renderer renderer = Renderer::forParse(clip);
    const std::vector<const AXTreeNode*> items = renderer.listItems(listNode);
    const std::optional<Segment> segment = renderer.listSegment(items);
    if (!segment) {
        return std::nullopt;
    }
    return *segment->asBlock();
}

AXTreeNode longText(int length, char16_t letter)
{
    AXTreeNode node = text("");
    node.value = QString(length, QChar(letter));
    return node;
}

TEST(ContainerParserListSegment, SectionsFollowHeadings)
{
    const AXTreeNode plainItems = list({ text("one"), text("two"), text("three") });
    EXPECT_EQ(listBlock(plainItems)->text, "one\n\ntwo\n\nthree");

    // The first item has no heading: it opens a section that plain items join until a heading.
    const AXTreeNode headed = list({
        text("intro"),
        text("more"),
        group({ heading({ text("Chapter 1") }), text("body") }),
        text("tail"),
    });
    EXPECT_EQ(listBlock(headed)->text, "intro\nmore\n\nChapter 1\nbody\ntail");
}

TEST(ContainerParserListSegment, TruncatedAndEmptyItemsLeaveNoTrace)
{
    EXPECT_FALSE(listBlock(list({ text("a").truncated(), group({ text("b").truncated() }) })));

    // The image item has no text at all; it is not even an item. The truncated item is left out.
    const AXTreeNode mixed = list({ text("kept").at(0, 0, 100, 20),
        text("cut").truncated().at(0, 30, 100, 20), text("also").at(0, 60, 100, 20) });
    const std::optional<Segment::Block> block = listBlock(mixed);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->text, "kept\n\nalso");
    EXPECT_EQ(block->frames, (std::vector<Rect> { Rect(0, 0, 100, 20), Rect(0, 60, 100, 20) }));
}

TEST(ContainerParserListSegment, FramesAndParts)
{
    // A section opened by an item without a frame never gets a part; its items' frames still count.
    const AXTreeNode tree = list({
        heading({ text("Unframed") }),
        text("framed").at(0, 30, 100, 20),
        heading({ text("Framed") }).at(0, 60, 100, 20),
        text("below").at(0, 90, 100, 20),
    });
    const std::optional<Segment::Block> block = listBlock(tree);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->text, "Unframed\nframed\n\nFramed\nbelow");
    EXPECT_EQ(block->frames,
        (std::vector<Rect> { Rect(0, 30, 100, 20), Rect(0, 60, 100, 20), Rect(0, 90, 100, 20) }));
    EXPECT_EQ(block->parts, (std::vector<Paragraph> { { Rect(0, 60, 100, 50), "Framed\nbelow" } }));
}

TEST(ContainerParserListSegment, CharacterBudget)
{
    auto joined = [](int second) {
        AXTreeNode tree = list();
        tree.children.push_back(longText(15'000, u'a'));
        tree.children.push_back(longText(second, u'b'));
        tree.children.push_back(text("short"));
        return listBlock(tree)->text;
    };
    // 15,002 + 5,002 exceeds 20,000: the second item and everything after it are left out.
    EXPECT_EQ(joined(5'000), QString(15'000, u'a'));
    // 15,002 + 4,992 fits; the short item then no longer does.
    EXPECT_EQ(joined(4'990), QString(15'000, u'a') + "\n\n" + QString(4'990, u'b'));
    // The first item is taken however long it is.
    AXTreeNode huge = list();
    huge.children.push_back(longText(25'000, u'c'));
    huge.children.push_back(text("next"));
    EXPECT_EQ(listBlock(huge)->text, QString(25'000, u'c'));
}

TEST(ContainerParserListSegment, ItemsAreReadUnderTheirOwnFrame)
{
    // The second text of the first item lies in the list's clip but outside its item.
    const AXTreeNode tree = list({
        group({ text("inside").at(0, 0, 80, 16), group({ text("spills").at(0, 45, 80, 16) }) })
            .at(0, 0, 200, 40),
        group({ text("next").at(0, 60, 80, 16) }).at(0, 60, 200, 40),
    });
    EXPECT_EQ(listBlock(tree, Rect(0, 0, 400, 400))->text, "inside\n\nnext");
    EXPECT_EQ(listBlock(tree)->text, "inside\nspills\n\nnext");
}

// An item of two static texts: the first in tree order drawn below the second.
AXTreeNode authorTitle(double y, const char* author, const char* title)
{
    return group({ text(author).at(0, y + 20, 100, 16), text(title).at(0, y, 100, 16) }).at(0, y, 200, 40);
}

TEST(ContainerParserListSegment, LearnedLayoutOrdersItemsWithoutFrames)
{
    AXTreeNode tree = list({ authorTitle(0, "Ann", "Rain") });
    // No frames: alone it would read "Ben Snow" on one line; the learned layout puts the title first.
    tree.children.push_back(group({ text("Ben"), text("Snow") }));
    EXPECT_EQ(listBlock(tree)->text, "Rain\nAnn\n\nSnow\nBen");
}

TEST(ContainerParserListSegment, OnlyTwelveTemplatesAreLearned)
{
    AXTreeNode tree = list();
    for (int i = 0; i < 12; ++i) {
        tree.children.push_back(authorTitle(i * 50, "Author", "Title"));
    }
    // The thirteenth learnable item has another layout; the fourteenth, without frames, would
    // only find it among the learned templates if it had been learned.
    tree.children.push_back(
        group({ button("Go").at(0, 700, 40, 16), text("Label").at(0, 680, 100, 16) }).at(0, 680, 200, 40));
    tree.children.push_back(group({ button("Open"), text("Name") }));
    const QString rendered = listBlock(tree)->text;
    EXPECT_TRUE(rendered.endsWith("Label\nGo\n\nOpen Name")) << rendered.right(40).toStdString();

    // With the other layout among the first twelve it is used.
    AXTreeNode early = list({});
    early.children.push_back(
        group({ button("Go").at(0, 20, 40, 16), text("Label").at(0, 0, 100, 16) }).at(0, 0, 200, 40));
    early.children.push_back(group({ button("Open"), text("Name") }));
    EXPECT_EQ(listBlock(early)->text, "Label\nGo\n\nName\nOpen");
}

TEST(ContainerParserListSegment, NestedListsSurviveTemplateLearning)
{
    // Learning the outer item's layout meets the inner list. What it would render there must
    // not count as already seen when the outer item is rendered for real.
    const char* first = "The first nested sentence is long enough to remember.";
    const char* second = "The second nested sentence is long enough as well.";
    const AXTreeNode tree = list({
        group(
            {
                text("Outer item").at(0, 0, 100, 16),
                list({ text(first).at(0, 20, 380, 16), text(second).at(0, 40, 380, 16) }).at(0, 20, 400, 40),
            })
            .at(0, 0, 400, 60),
        group({ text("Second outer item").at(0, 70, 200, 16) }).at(0, 70, 400, 20),
    });
    EXPECT_EQ(
        parse(capture(tree)), QString("Outer item\n\n") + first + "\n\n" + second + "\n\nSecond outer item");
}

TEST(ContainerParserTemplates, Learning)
{
    const Renderer renderer = Renderer::forParse(std::nullopt);
    const AXTreeNode item = group({
                                      text("Author").at(0, 20, 100, 16),
                                      text("Title").at(0, 0, 100, 16),
                                      text("Hidden").at(0, 500, 100, 16),
                                      group({ text("New").at(110, 2, 20, 12) }).at(100, 0, 40, 16),
                                  })
                                .at(0, 0, 200, 40);
    const std::optional<Renderer::Template> learned = renderer.learnTemplate(item);
    ASSERT_TRUE(learned);
    // Static texts are keyed from the last: Author #2, Title #1, Hidden #0. The hidden text's box
    // is dropped by its parent's frame, so it stands on no line.
    const QHash<QString, int> lineOf { { "/AXStaticText#1", 0 }, { "/AXGroup#0/AXStaticText#0", 0 },
        { "/AXStaticText#2", 1 } };
    EXPECT_EQ(learned->lineOf, lineOf);
    EXPECT_EQ(learned->badges, QSet<QString> { "/AXGroup#0/AXStaticText#0" });
    EXPECT_EQ(learned->hidden, QSet<QString> { "/AXStaticText#0" });
    EXPECT_EQ(learned->keys.size(), 4);

    // A text node without a frame, or thin in one direction only, gives no template.
    EXPECT_FALSE(renderer.learnTemplate(group({ text("loose") })));
    EXPECT_FALSE(renderer.learnTemplate(group({ text("thin").at(0, 0, 1, 40) })));
    EXPECT_TRUE(renderer.learnTemplate(group({ text("dot").at(0, 0, 1, 1), text("ok").at(0, 10, 20, 16) })));
    EXPECT_FALSE(renderer.learnTemplate(group({ Ax("AXImage").at(0, 0, 40, 40) })));
}

TEST(ContainerParserTemplates, PickByCoverage)
{
    auto layout = [](std::initializer_list<const char*> keys) {
        Renderer::Template t;
        for (const char* key : keys) {
            t.keys.insert(key);
        }
        return t;
    };
    QSet<QString> item;
    for (int i = 0; i < 10; ++i) {
        item.insert(QString::number(i));
    }
    const auto nine = layout({ "0", "1", "2", "3", "4", "5", "6", "7", "8" });
    const auto ten = layout({ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9" });
    const auto nineToo = layout({ "1", "2", "3", "4", "5", "6", "7", "8", "9", "x" });
    const auto eight = layout({ "0", "1", "2", "3", "4", "5", "6", "7" });

    const std::vector<Renderer::Template> aThenB { nine, ten };
    EXPECT_EQ(Renderer::Template::pick(aThenB, item), &aThenB[1]);
    const std::vector<Renderer::Template> equal { nine, nineToo };
    EXPECT_EQ(Renderer::Template::pick(equal, item), &equal[0]);
    const std::vector<Renderer::Template> tooFew { eight };
    EXPECT_EQ(Renderer::Template::pick(tooFew, item), nullptr);
    // An item without text nodes takes the first template.
    EXPECT_EQ(Renderer::Template::pick(tooFew, {}), &tooFew[0]);
    EXPECT_EQ(Renderer::Template::pick({}, {}), nullptr);
}

TEST(ContainerParserTemplates, TextPathsSkipTablesAndNestedLists)
{
    const Renderer renderer = Renderer::forParse(std::nullopt);
    const AXTreeNode item = group({
        text("own"),
        node("AXTable", { text("in table") }),
        list({ text("nested a"), text("nested b") }),
        group({ text("deep") }),
    });
    QStringList keys;
    for (const auto& [key, node] : renderer.collectTextPaths(item, QString())) {
        keys.append(key);
    }
    EXPECT_EQ(keys, (QStringList { "/AXStaticText#0", "/AXGroup#0/AXStaticText#0" }));
    EXPECT_TRUE(containsHeading(group({ group({ heading() }) })));
    EXPECT_FALSE(containsHeading(group({ text("no") })));
}

} // namespace
} // namespace plim::test
