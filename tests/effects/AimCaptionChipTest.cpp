/*
 * Checks how a caption chip turns a computed layout into layers and how it avoids repeating that
 * work. The tests call render with a caption, a width limit and a scale, then compare the layers
 * with a layout made separately from the same caption, width and measurer. The chip keeps a record
 * of what it last drew, and the layers' write counters show whether a render used that record or
 * drew again. Keycap layers outlive the captions that needed them, so later tests look at hidden
 * layers as well as visible ones.
 */
#include "EffectsTestEnvironment.h"

#include "effects/AimCaptionChip.h"
#include "effects/CaptionChipStyle.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using Style = CaptionChipStyle;

// The third hint has an empty key, which covers the case of a verb without a keycap. With the
// fixed-width measurer the caption needs 276 points: 63 of title and 213 of padding, detail,
// divider and hints.
AimCaption threeHints()
{
    return AimCaption { QStringLiteral("Paragraph"), QStringLiteral("Safari"),
        { { QStringLiteral("C"), QStringLiteral("Copy") }, { QStringLiteral("R"), QStringLiteral("Region") },
            { QString(), QStringLiteral("Esc") } } };
}

class AimCaptionChipTest : public ::testing::Test {
protected:
    // The chip is constructed from the measurer, so the measurer has to be declared first.
    test::FakeTextMeasurer measurer;
    AimCaptionChip chip { measurer };
};

TEST_F(AimCaptionChipTest, StartsWithTheRootStyleAndNoKeycaps)
{
    const Layer& root = *chip.layer();
    EXPECT_EQ(root.anchorPoint(), (Point { 0, 0 }));
    EXPECT_EQ(root.cornerRadius(), 6);
    EXPECT_EQ(root.backgroundColor(), Style::chipBackground());
    ASSERT_EQ(root.sublayers().size(), 3u);
    EXPECT_EQ(root.sublayers()[0].get(), &chip.titleText());
    EXPECT_EQ(root.sublayers()[1].get(), &chip.detailText());
    EXPECT_EQ(root.sublayers()[2].get(), &chip.divider());
    EXPECT_TRUE(chip.keycaps().empty());
    EXPECT_FALSE(chip.drawn());
}

TEST_F(AimCaptionChipTest, RenderDrawsTheLayoutIntoTheLayers)
{
    const AimCaption caption = threeHints();
    const Size size = chip.render(caption, 560, 2);
    const CaptionLayout layout = CaptionLayout::make(caption, 560, measurer);
    EXPECT_EQ(size, layout.size);
    EXPECT_EQ(chip.layer()->bounds(), Rect(Point { 0, 0 }, layout.size));

    EXPECT_EQ(chip.titleText().string(), QStringLiteral("Paragraph"));
    EXPECT_EQ(chip.titleText().frame(), layout.titleFrame);
    EXPECT_EQ(chip.titleText().font(), Style::titleFont);
    EXPECT_EQ(chip.titleText().contentsScale(), 2);
    EXPECT_FALSE(chip.detailText().isHidden());
    EXPECT_EQ(chip.detailText().string(), QStringLiteral("Safari"));
    EXPECT_EQ(chip.detailText().foregroundColor(), Style::detailColor());
    EXPECT_FALSE(chip.divider().isHidden());
    EXPECT_EQ(chip.divider().frame(), layout.dividerFrame);

    ASSERT_EQ(chip.keycaps().size(), 3u);
    const auto& first = chip.keycaps()[0];
    EXPECT_FALSE(first.box->isHidden());
    EXPECT_EQ(first.box->frame(), layout.hints[0].keyFrame);
    // The glyph's frame is relative to its box: a 12 point line centred in a 16 point keycap
    // leaves (16 - 12) / 2 = 2 below it.
    EXPECT_EQ(first.glyph->frame(), Rect(0, 2, 16, 12));
    EXPECT_EQ(first.glyph->alignment(), TextLayer::Alignment::center);
    EXPECT_EQ(first.glyph->string(), QStringLiteral("C"));
    EXPECT_EQ(first.verb->string(), QStringLiteral("Copy"));
    EXPECT_EQ(first.verb->frame(), layout.hints[0].verbFrame);
    // The hint without a key shows its verb only.
    EXPECT_TRUE(chip.keycaps()[2].box->isHidden());
    EXPECT_FALSE(chip.keycaps()[2].verb->isHidden());
    EXPECT_EQ(chip.drawn()->layout, layout);
}

TEST_F(AimCaptionChipTest, RepeatedRenderWritesNothing)
{
    chip.render(threeHints(), 560, 2);
    const int before = chip.layer()->treeWriteCount();
    // A render that draws nothing must still return the size, which it can take from the record.
    const Size size = chip.render(threeHints(), 560, 2);
    EXPECT_EQ(size, chip.drawn()->layout.size);
    EXPECT_EQ(chip.layer()->treeWriteCount(), before);

    // Bounds changed behind the chip's back are put right.
    chip.layer()->setBounds(Rect(0, 0, 1, 1));
    chip.render(threeHints(), 560, 2);
    EXPECT_EQ(chip.layer()->bounds(), Rect(Point { 0, 0 }, size));

    // Another width, scale or caption lays out again.
    for (const auto& change : std::vector<std::function<void()>> {
             [&] { chip.render(threeHints(), 300, 2); },
             [&] { chip.render(threeHints(), 300, 1); },
             [&] { chip.render(AimCaption { QStringLiteral("Other") }, 300, 1); },
         }) {
        // Each change differs from the render before it in one argument, so the count is read anew
        // each time. At 300 the 276 point caption still fits and its layout equals the one at 560;
        // the writes grow because the width limit is part of the drawn record.
        const int writes = chip.layer()->treeWriteCount();
        change();
        EXPECT_GT(chip.layer()->treeWriteCount(), writes);
    }
}

TEST_F(AimCaptionChipTest, FewerHintsHideSurplusKeycapsAndKeepThemForReuse)
{
    chip.render(threeHints(), 560, 2);
    // Keeps the layer itself, so that the comparison below proves reuse and not just an equal
    // look.
    const auto firstBox = chip.keycaps()[0].box;
    chip.render(AimCaption { QStringLiteral("Link"), std::nullopt,
                    { { QStringLiteral("L"), QStringLiteral("Open") } } },
        560, 2);
    ASSERT_EQ(chip.keycaps().size(), 3u);
    EXPECT_EQ(chip.keycaps()[0].box, firstBox);
    EXPECT_FALSE(chip.keycaps()[0].box->isHidden());
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(chip.keycaps()[i].box->isHidden());
        EXPECT_TRUE(chip.keycaps()[i].verb->isHidden());
    }
    EXPECT_TRUE(chip.detailText().isHidden());

    chip.render(AimCaption { QStringLiteral("Plain") }, 560, 2);
    EXPECT_TRUE(chip.divider().isHidden());
    // Keycap layers were never rebuilt: three boxes and three verbs besides title, detail, divider.
    EXPECT_EQ(chip.layer()->sublayers().size(), 9u);
}

TEST_F(AimCaptionChipTest, ClearingTheDrawnRecordForcesAFreshLayout)
{
    chip.render(threeHints(), 560, 2);
    chip.clearDrawn();
    // The next render repeats the same caption, width and scale, which would write nothing if the
    // record were still there.
    const int before = chip.titleText().writeCount();
    chip.render(threeHints(), 560, 2);
    EXPECT_GT(chip.titleText().writeCount(), before);
    EXPECT_TRUE(chip.drawn());
}

} // namespace
} // namespace plim
