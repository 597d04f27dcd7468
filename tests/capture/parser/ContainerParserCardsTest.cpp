#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParserCardParts.h"
#include "capture/parser/ContainerParserRenderer.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

const Renderer plain = Renderer::forParse(std::nullopt);

// A tile 200 x 100 (area 20,000) with a picture of the given height (width 100) at the top left.
Ax tile(double pictureHeight, std::initializer_list<Ax> more)
{
    Ax node = group({ image("Photo").at(0, 0, 100, pictureHeight) });
    node.with(more);
    node.at(0, 0, 200, 100);
    return node;
}

TEST(ContainerParserCards, PictureShareDecides)
{
    // 15 % of the area: a card; 14 % without a heading link: not.
    const AXTreeNode card = tile(30,
        { link("https://shop.example/mug", { text("Blue Mug").at(110, 10, 80, 16) }),
            text("$12").at(110, 30, 30, 16) });
    EXPECT_EQ(plain.cardText(card), "Blue Mug\n$12\nhttps://shop.example/mug");
    const AXTreeNode small = tile(28,
        { link("https://shop.example/mug", { text("Blue Mug").at(110, 10, 80, 16) }),
            text("$12").at(110, 30, 30, 16) });
    EXPECT_FALSE(plain.cardParts(small));
}

TEST(ContainerParserCards, WhatIsNoCard)
{
    const Ax title = link("https://a.example/", { text("Title").at(110, 10, 80, 16) });
    const Ax meta = text("meta").at(110, 30, 30, 16);
    // Two large pictures, even with a heading link.
    AXTreeNode twoPictures = tile(50, { heading({ title }), meta, image("Second").at(100, 50, 100, 50) });
    EXPECT_FALSE(plain.cardParts(twoPictures));
    // No link with an address.
    EXPECT_FALSE(plain.cardParts(tile(50, { node("AXLink", { text("Title").at(110, 10, 80, 16) }), meta })));
    // One text box only.
    EXPECT_FALSE(plain.cardParts(tile(50, { title })));
    // No frame.
    AXTreeNode unframed = tile(50, { title, meta });
    unframed.frame.reset();
    EXPECT_FALSE(plain.cardParts(unframed));
}

TEST(ContainerParserCards, BoxCountAndLength)
{
    auto withTexts = [](int count, int length) {
        AXTreeNode card = tile(50, { link("https://a.example/", { text("Title").at(110, 5, 80, 4) }) });
        for (int i = 1; i < count; ++i) {
            AXTreeNode piece = text("");
            piece.value = QString(length, QChar(u'a' + i));
            piece.frame = Rect(110, 10 + i * 5, 80, 4);
            card.children.push_back(piece);
        }
        return card;
    };
    EXPECT_TRUE(plain.cardParts(withTexts(2, 10)));
    EXPECT_TRUE(plain.cardParts(withTexts(16, 10)));
    EXPECT_FALSE(plain.cardParts(withTexts(17, 10)));
    EXPECT_TRUE(plain.cardParts(withTexts(2, 200)));
    EXPECT_FALSE(plain.cardParts(withTexts(2, 201)));
}

TEST(ContainerParserCards, TitleAndLink)
{
    // The heading gives the title even when a link text is longer; its link is the card's link.
    const AXTreeNode withHeading
        = group({
                    heading({ link("https://a.example/short", { text("Short").at(0, 0, 50, 16) }) }),
                    link("https://a.example/long", { text("A much longer link text").at(0, 20, 150, 16) }),
                })
              .at(0, 0, 200, 60);
    const auto parts = plain.cardParts(withHeading);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->title, "Short");
    EXPECT_EQ(parts->link, QUrl("https://a.example/short"));
    EXPECT_EQ(parts->meta, QStringList { "A much longer link text" });

    // A heading without text leaves the title to the longest link text; the first of equals wins.
    const AXTreeNode equalLinks = tile(50,
        {
            heading({ Ax("AXImage").at(110, 0, 1, 1) }),
            link("https://a.example/one", { text("Same").at(110, 10, 40, 16) }),
            link("https://a.example/two", { text("Also").at(110, 30, 40, 16) }),
        });
    const auto equal = plain.cardParts(equalLinks);
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->title, "Same");
    EXPECT_EQ(equal->link, QUrl("https://a.example/one"));
}

TEST(ContainerParserCards, MetaOrderAndRepeats)
{
    // A duration drawn over the thumbnail comes after the texts beside it; a repeated price is
    // listed once; a text that is part of the title is not listed; badges keep their brackets.
    const AXTreeNode video = group(
        {
            image("Thumbnail").at(0, 0, 160, 90),
            text("12:04").at(120, 70, 36, 16),
            link("https://video.example/watch", { text("How to fold a paper crane").at(0, 95, 200, 16) }),
            text("paper crane").at(0, 115, 80, 16),
            text("Origami Club").at(0, 135, 90, 16),
            group({ text("New").at(110, 137, 20, 12) }).at(100, 135, 40, 16),
            text("Origami Club").at(0, 155, 90, 16),
        })
                                 .at(0, 0, 200, 180);
    EXPECT_EQ(plain.cardText(video),
        "How to fold a paper crane\nOrigami Club · [New] · 12:04\nhttps://video.example/watch");
}

TEST(ContainerParserCards, NoMetaAndNestedLists)
{
    const AXTreeNode bare = tile(50,
        { link("https://a.example/", { text("Only title").at(110, 10, 80, 16) }),
            text("Only").at(110, 30, 30, 16) });
    EXPECT_EQ(plain.cardText(bare), "Only title\nhttps://a.example/");

    // A stack of three items below the node makes it no card.
    const AXTreeNode withList
        = group({
                    image("Photo").at(0, 0, 200, 60),
                    link("https://a.example/", { text("Title").at(0, 60, 80, 10) }),
                    group({
                              group({ text("one").at(0, 80, 50, 10) }).at(0, 80, 200, 20),
                              group({ text("two").at(0, 100, 50, 10) }).at(0, 100, 200, 20),
                              group({ text("three").at(0, 120, 50, 10) }).at(0, 120, 200, 20),
                          })
                        .at(0, 80, 200, 60),
                })
              .at(0, 0, 200, 140);
    EXPECT_FALSE(plain.cardParts(withList));
}

TEST(ContainerParserCards, ClipLimitsTheTexts)
{
    const AXTreeNode card = tile(50,
        { link("https://a.example/", { text("Title").at(110, 10, 80, 16) }),
            text("shown").at(110, 30, 40, 16), text("hidden").at(110, 80, 40, 16) });
    const Renderer clipped = Renderer::forParse(Rect(0, 0, 200, 60));
    EXPECT_EQ(clipped.cardText(card), "Title\nshown\nhttps://a.example/");
    EXPECT_EQ(plain.cardText(card), "Title\nshown · hidden\nhttps://a.example/");
}

TEST(ContainerParserCards, CardNodesAndLinkTexts)
{
    const AXTreeNode a = tile(
        50, { link("https://a.example/", { text("A").at(110, 10, 80, 16) }), text("x").at(110, 30, 20, 16) });
    const AXTreeNode b = group({ text("not a card") });
    EXPECT_EQ(plain.cardNodes({ &a, &b, &a }), (std::vector<const AXTreeNode*> { &a, &a }));

    const AXTreeNode two
        = link("https://a.example/", { text("two").at(0, 20, 30, 16), text("lines").at(0, 0, 30, 16) });
    const AXTreeNode none = link("https://b.example/", { Ax("AXImage") });
    const auto texts = plain.linkTexts({ &two, &none });
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].second, "lines two");
}

} // namespace
} // namespace plim::test
