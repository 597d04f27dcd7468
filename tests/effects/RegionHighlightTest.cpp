// The default simulated screen is 1440 x 900 points at 2 pixels per point. With the
// fixed-width measurer the caption "Region" makes a 58 x 22 chip.
#include "EffectsTestEnvironment.h"

#include "effects/OverlayPanel.h"
#include "effects/RegionHighlight.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

// Checks where a region highlight puts its ring, name chip and member boxes on an overlay panel,
// and how little it writes when nothing changes. The tests call show with a caption and a
// rectangle in screen points, with y growing upwards, and some then call setMembers. They read the
// result back from layer frames, drawn records and write counters. Members belong to the region
// shown before them, so setMembers follows show. Screens and scheduler are simulated by the shared
// environment, which lets a test swap the screens.
const AimCaption region { QStringLiteral("Region") };

class RegionHighlightTest : public ::testing::Test {
protected:
    // Declared before the highlight, which is built from it and must therefore be destroyed first.
    test::EffectsTestEnvironment env;
    RegionHighlight highlight { env.environment };

    // Keeps the order of the boxes, so a comparison with a list also checks that order. The frames
    // are relative to the panel, not to the screens.
    std::vector<Rect> boxFrames() const
    {
        std::vector<Rect> frames;
        for (const auto& box : highlight.members().boxes()) {
            frames.push_back(box->frame());
        }
        return frames;
    }
};

TEST_F(RegionHighlightTest, PanelCoversTheScreenAndTheRingFollowsTheRegion)
{
    highlight.show(region, Rect(100, 300, 200, 100));
    ASSERT_NE(highlight.panel(), nullptr);
    EXPECT_TRUE(highlight.isVisible());
    EXPECT_EQ(highlight.panel()->frame(), Rect(0, 0, 1440, 900));
    EXPECT_EQ(highlight.outline().frame(), Rect(0, 0, 1440, 900));
    // The ring lies one point outside the region on each side: 100 - 1 = 99 and 200 + 2 = 202.
    EXPECT_EQ(highlight.drawnRing()->rect, Rect(99, 299, 202, 102));
    // The outline layer starts at the panel's origin, so its path has the same numbers as the
    // ring.
    EXPECT_EQ(highlight.outline().path().boundingRect(), QRectF(99, 299, 202, 102));
    EXPECT_TRUE(highlight.areAntsRunning());
    EXPECT_EQ(highlight.outline().strokeColor(), QColor(72, 99, 235));

    const int frames = highlight.panel()->frameWriteCount();
    highlight.show(region, Rect(120, 310, 200, 100));
    // A drag only changes the ring and the chip; the panel stays put.
    EXPECT_EQ(highlight.panel()->frameWriteCount(), frames);
    EXPECT_EQ(highlight.drawnRing()->rect, Rect(119, 309, 202, 102));
}

TEST_F(RegionHighlightTest, ChipGoesUnderOrOverTheRegionInsideTheScreen)
{
    struct Case {
        const char* name;
        Rect region;
        Rect chip;
    };
    // Under the region the chip sits 22 points of height plus a gap of 6 lower: 300 - 28 = 272. At
    // least 4 points must stay free below it: 32 - 28 = 4 still fits, but 31 would leave 3, so the
    // chip goes over the top edge at 131 + 6 = 137. With no room on either side it is held inside
    // the screen, at 900 - 22 - 4 = 874. The same margin applies sideways: 1440 - 58 - 4 = 1378.
    const Case cases[] = {
        { "under", Rect(100, 300, 200, 100), Rect(100, 272, 58, 22) },
        { "under with the bottom exactly h + 10 up", Rect(100, 32, 200, 100), Rect(100, 4, 58, 22) },
        { "over with the bottom less than h + 10 up", Rect(100, 31, 200, 100), Rect(100, 137, 58, 22) },
        { "filling the screen: at the top, overlapping", Rect(0, 0, 1440, 900), Rect(4, 874, 58, 22) },
        { "touching the right edge", Rect(1400, 300, 40, 100), Rect(1378, 272, 58, 22) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        highlight.show(region, c.region);
        EXPECT_EQ(highlight.chip().layer()->frame(), c.chip);
        EXPECT_EQ(highlight.drawnChip()->frame, c.chip);
    }
    EXPECT_EQ(highlight.chip().drawn()->maxWidth, 600);
}

TEST_F(RegionHighlightTest, MembersAreClippedToTheRegionBeforeTheMinimumSize)
{
    // Before the first show there is no region to clip to, so this call must not create a panel.
    highlight.setMembers({ Rect(150, 350, 20, 20) });
    EXPECT_EQ(highlight.panel(), nullptr);

    highlight.show(region, Rect(100, 300, 200, 100));
    // The second box spans 90 to 101, of which only 100 to 101 is inside. That single point is too
    // small, so the box is dropped although it was 11 wide. The third keeps 290 to 300 and is
    // drawn 10 wide.
    highlight.setMembers({
        Rect(150, 350, 20, 20), // inside
        Rect(90, 350, 11, 20), // grazes the left edge by 1 point
        Rect(290, 350, 20, 20), // half inside
        Rect(500, 500, 20, 20), // outside
    });
    EXPECT_EQ(boxFrames(), (std::vector<Rect> { Rect(150, 350, 20, 20), Rect(290, 350, 10, 20) }));
    QColor stroke(72, 99, 235);
    stroke.setAlphaF(0.85f);
    EXPECT_EQ(highlight.members().boxes()[0]->strokeColor(), stroke);
    EXPECT_EQ(highlight.members().boxes()[0]->lineWidth(), 1);
}

TEST_F(RegionHighlightTest, UnchangedMembersWriteNothingAndBoxesAreReused)
{
    highlight.show(region, Rect(100, 300, 200, 100));
    const std::vector<Rect> three { Rect(110, 310, 20, 20), Rect(140, 310, 20, 20), Rect(170, 310, 30, 20) };
    highlight.setMembers(three);
    // Counts the writes of the whole layer tree, so a needless write to the ring, the chip or a
    // box would show.
    const int writes = highlight.panel()->contentLayer().treeWriteCount();
    highlight.setMembers(three);
    highlight.show(region, Rect(100, 300, 200, 100));
    EXPECT_EQ(highlight.panel()->contentLayer().treeWriteCount(), writes);

    // Shrinking removes boxes from the end; the first keeps its layer.
    const auto first = highlight.members().boxes()[0];
    highlight.setMembers({ Rect(110, 310, 20, 20) });
    ASSERT_EQ(highlight.members().boxes().size(), 1u);
    EXPECT_EQ(highlight.members().boxes()[0], first);
    EXPECT_EQ(highlight.members().sublayers().size(), 1u);

    // A box of the same size that moves only changes its position.
    const int pathWrites = first->writeCount();
    // The position is the centre of the box: 115 + 10 = 125 and 312 + 10 = 322. A single write
    // means the path was left alone.
    highlight.setMembers({ Rect(115, 312, 20, 20) });
    EXPECT_EQ(first->writeCount(), pathWrites + 1);
    EXPECT_EQ(first->position(), (Point { 125, 322 }));

    // Growing makes new boxes in the current colours.
    highlight.setColor(EffectColor::fixed(QColor(Qt::red)));
    // One box is still there when the colour changes, so the three checked below are one
    // recoloured box and two new ones.
    highlight.show(region, Rect(100, 300, 200, 100));
    highlight.setMembers(three);
    ASSERT_EQ(highlight.members().boxes().size(), 3u);
    QColor red(Qt::red);
    red.setAlphaF(0.85f);
    for (const auto& box : highlight.members().boxes()) {
        EXPECT_EQ(box->strokeColor(), red);
    }
}

TEST_F(RegionHighlightTest, HideRemovesTheBoxesButKeepsTheRing)
{
    highlight.show(region, Rect(100, 300, 200, 100));
    highlight.setMembers({ Rect(150, 350, 20, 20) });
    highlight.hide();
    EXPECT_FALSE(highlight.isVisible());
    EXPECT_FALSE(highlight.areAntsRunning());
    EXPECT_TRUE(highlight.members().boxes().empty());
    EXPECT_FALSE(highlight.drawnMembers());

    // Read after hiding, so the difference below holds only what showing the same region again
    // writes.
    const int outlineWrites = highlight.outline().writeCount();
    highlight.show(region, Rect(100, 300, 200, 100));
    highlight.setMembers({ Rect(150, 350, 20, 20) });
    EXPECT_EQ(highlight.members().boxes().size(), 1u);
    // The ring only got its crawl back.
    EXPECT_EQ(highlight.outline().writeCount(), outlineWrites + 1);
}

TEST_F(RegionHighlightTest, ARegionOnAnotherScreenMovesThePanelThere)
{
    // The second screen starts at x = 1440 and has 1 pixel per point, so both the offset and the
    // scale must change with the panel.
    env.platform.screens().setScreens({
        Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 },
        Screen { Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1050), 1, 2 },
    });
    highlight.show(region, Rect(100, 300, 200, 100));
    highlight.setMembers({ Rect(150, 350, 20, 20) });
    highlight.show(region, Rect(2000, 500, 100, 100));
    EXPECT_EQ(highlight.panel()->frame(), Rect(1440, 0, 1920, 1080));
    // Drawing is relative to the panel: 2000 - 1440 = 560 for the chip, and one point less for the
    // ring.
    EXPECT_EQ(highlight.drawnRing()->rect, Rect(559, 499, 102, 102));
    EXPECT_EQ(highlight.drawnChip()->frame, Rect(560, 472, 58, 22));
    EXPECT_EQ(highlight.chip().drawn()->scale, 1);
    // The earlier members lay in the old region, so their record is gone until setMembers is
    // called again.
    EXPECT_FALSE(highlight.drawnMembers());
    highlight.setMembers({ Rect(2010, 510, 20, 20) });
    EXPECT_EQ(boxFrames(), std::vector<Rect> { Rect(570, 510, 20, 20) });
}

TEST_F(RegionHighlightTest, WithoutScreensTheRegionIsThePanel)
{
    // With no screen to supply a frame or a scale, the panel takes the region's own frame and 2
    // pixels per point.
    env.platform.screens().setScreens({});
    highlight.show(region, Rect(100, 300, 200, 100));
    EXPECT_EQ(highlight.panel()->frame(), Rect(100, 300, 200, 100));
    EXPECT_EQ(highlight.chip().drawn()->scale, 2);
    // The chip may use the panel width less 4 points on each side.
    EXPECT_EQ(highlight.chip().drawn()->maxWidth, 192);
}

TEST_F(RegionHighlightTest, ScreenChangeRedrawsEverythingOnTheNextShow)
{
    highlight.show(region, Rect(100, 300, 200, 100));
    highlight.setMembers({ Rect(150, 350, 20, 20) });
    env.overlayHost.changeScreens({ Screen { Rect(0, 0, 1280, 800), Rect(0, 0, 1280, 775), 1, 1 } });
    // Lets any work queued by the screen change finish before the records are checked.
    env.platform.scheduler().runUntilIdle();
    // With these records cleared, the next show cannot take the same region as already drawn and
    // skip the redraw.
    EXPECT_FALSE(highlight.drawnRing());
    EXPECT_FALSE(highlight.chip().drawn());

    highlight.show(region, Rect(100, 300, 200, 100));
    EXPECT_EQ(highlight.panel()->frame(), Rect(0, 0, 1280, 800));
    EXPECT_TRUE(highlight.drawnRing());
    EXPECT_EQ(highlight.chip().drawn()->scale, 1);
}

} // namespace
} // namespace plim
