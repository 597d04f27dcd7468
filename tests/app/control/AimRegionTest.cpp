/*
 * Drives the aim controller through a test bed that sets the pointer, modifier flags, keys and
 * clock by hand, and checks region selection and comment picking. A test arms the aim, anchors a
 * region and moves the pointer; it then plays the reader and the autoscroller itself by calling
 * the callbacks stored in the bed's newest reading and scrolling. Clearing the flags turns what is
 * aimed at into a held selection, whose caption, lifetime and ending are checked. Delays are run
 * through with bed.advance.
 */
#include "app/support/AimTestSupport.h"

#include "effects/AimHighlight.h"
#include "effects/RegionHighlight.h"

#include <gtest/gtest.h>

#include <variant>

namespace plim {
namespace {

using test::AimTestBed;

// The tests expect keepIt last among a caption's keys while the modifier is down, and escape last
// once it is released.
const AimShortcut keepIt { QStringLiteral("Alt"), QStringLiteral("release to keep it") };
const AimShortcut escape { QStringLiteral("esc"), QStringLiteral("cancel") };

class AimRegionTest : public testing::Test {
protected:
    AimRegionTest()
    {
        // First spans y 500 to 540 and Second y 400 to 440, both x 100 to 400. So (150, 520) lies
        // on First and (160, 410) on Second, while (90, 560) and (700, 700) lie on neither.
        bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"), QStringLiteral("First"));
        bed.targeting.addElement(Rect(100, 400, 300, 40), QStringLiteral("text"), QStringLiteral("Second"));
    }

    // Aims at `anchor` and presses the region key, as its hot key would.
    void anchorAt(Point anchor)
    {
        bed.armAt(anchor);
        bed.aim->anchorRegion();
    }
    // Plays the reader's answer to the newest reading. A region must have been anchored first, as
    // back() on an empty list is undefined.
    void blocks(std::vector<Rect> frames) { bed.targeting.readings.back()->onBlocks(frames); }

    AimTestBed bed;
};

TEST_F(AimRegionTest, ReleasingWithoutMovingHoldsTheElementAtTheAnchor)
{
    anchorAt(Point { 150, 520 });
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("Selected"));
    EXPECT_EQ(bed.aim->lastCaption()->detail, QStringLiteral("move to stretch a region"));
    bed.flags(0);
    ASSERT_TRUE(bed.aim->heldSelection().has_value());
    EXPECT_EQ(*bed.aim->heldSelection(),
        AimSelection(AimElementSelection { Point { 150, 520 }, Rect(100, 500, 300, 40) }));
    EXPECT_FALSE(bed.aim->isAiming());
    EXPECT_EQ(bed.heldChanges, (std::vector<bool> { true }));
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("Selected"));
    EXPECT_EQ(bed.aim->lastCaption()->keys.back(), escape);
    EXPECT_TRUE(bed.aim->highlight().isVisible());
}

TEST_F(AimRegionTest, ReleasingOverNothingReadableHoldsNothing)
{
    anchorAt(Point { 700, 700 });
    // With no element under the anchor there is nothing to name, so the caption asks for a move,
    // has no detail and offers only keepIt.
    EXPECT_EQ(bed.aim->lastCaption(),
        (AimCaption { QStringLiteral("Move to stretch a region"), std::nullopt, { keepIt } }));
    bed.flags(0);
    EXPECT_FALSE(bed.aim->heldSelection().has_value());
    EXPECT_FALSE(bed.aim->highlight().isVisible());
    EXPECT_FALSE(bed.aim->regionHighlight().isVisible());
}

TEST_F(AimRegionTest, RegionCountsItsBlocksAndHeldKeepsTheCount)
{
    anchorAt(Point { 90, 560 });
    bed.moveTo(Point { 420, 380 });
    ASSERT_EQ(bed.aim->lastCaption()->title, QStringLiteral("No readable accessibility text"));
    // The region runs from y 380 to 560. The first three blocks lie inside it and the last, y 100
    // to 140, does not, hence 3 elements.
    blocks({ Rect(100, 500, 300, 40), Rect(100, 450, 300, 40), Rect(100, 400, 300, 40),
        Rect(100, 100, 300, 40) });
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("Region \u00B7 3 elements"));
    EXPECT_EQ(bed.aim->lastCaption()->keys.back(), keepIt);
    // Spans the two corners: x 90 to 420 is 330 wide, y 380 to 560 is 180 high. The reader gets
    // the same rectangle as its latest update.
    EXPECT_EQ(bed.aim->regionRect(), Rect(90, 380, 330, 180));
    EXPECT_EQ(bed.targeting.readings.back()->updates.back(), Rect(90, 380, 330, 180));

    bed.flags(0);
    ASSERT_TRUE(bed.aim->heldSelection().has_value());
    const auto& region = std::get<AimRegionSelection>(*bed.aim->heldSelection());
    EXPECT_EQ(region.box, Rect(90, 380, 330, 180));
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("Selected \u00B7 3 elements"));
    EXPECT_EQ(bed.aim->lastCaption()->keys.size(), 5u);
    // Holding ends the reading and the scrolling; the bed's records outlive them, so the flags can
    // still be read.
    EXPECT_FALSE(bed.targeting.readings.back()->alive);
    EXPECT_FALSE(bed.targeting.scrollings.back()->alive);
}

TEST_F(AimRegionTest, BlocksGrowTheRegionAndOneBlockReadsAsOneElement)
{
    anchorAt(Point { 150, 530 });
    bed.moveTo(Point { 200, 510 });
    blocks({ Rect(100, 500, 300, 40) });
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("Region \u00B7 1 element"));
    // The rectangle between anchor and pointer is only (150, 510, 50, 20); the box takes in the
    // whole block it touches.
    EXPECT_EQ(bed.aim->regionBox(), Rect(100, 500, 300, 40));
}

// Keys that reach a busy program after the pointer moved on act where they were pressed: the
// region key anchors there (its reading starts there too), and a copy key's region ends where that
// key went down. Without a place they act at the pointer now.
TEST_F(AimRegionTest, KeysActWhereTheyWerePressed)
{
    bed.armAt(Point { 90, 560 });
    bed.events().setPointerLocation(toAccessibilitySpace(Point { 700, 100 }, 900));
    bed.aim->anchorRegion(Point { 90, 560 });
    EXPECT_EQ(bed.aim->regionAnchor(), (Point { 90, 560 }));
    EXPECT_EQ(bed.targeting.readings.back()->anchor, (Point { 90, 560 }));

    bed.moveTo(Point { 420, 380 });
    bed.events().setPointerLocation(toAccessibilitySpace(Point { 700, 100 }, 900));
    const std::optional<AimSelection> pressed = bed.aim->currentSelection(Point { 420, 380 });
    ASSERT_TRUE(pressed && std::holds_alternative<AimRegionSelection>(*pressed));
    EXPECT_EQ(std::get<AimRegionSelection>(*pressed).rect, Rect(90, 380, 330, 180));
    const std::optional<AimSelection> now = bed.aim->currentSelection();
    ASSERT_TRUE(now && std::holds_alternative<AimRegionSelection>(*now));
    // With no place given, the pointer decides: x 90 to 700 and y 100 to 560, so 610 by 460.
    EXPECT_EQ(std::get<AimRegionSelection>(*now).rect, Rect(90, 100, 610, 460));

    bed.aim->reset();
    bed.armAt(Point { 150, 520 });
    bed.events().setPointerLocation(toAccessibilitySpace(Point { 700, 100 }, 900));
    bed.aim->anchorRegion();
    EXPECT_EQ(bed.aim->regionAnchor(), (Point { 700, 100 }));
}

// The autoscroller's wheel clicks may go where the region was anchored, the pointer with each for
// a moment: a copy key pressed then has its place on the anchor. The region ends where the pointer
// is, not on its own anchor, which would leave it empty; before any click, a key pressed on the
// anchor still takes the element there.
TEST_F(AimRegionTest, AKeyPressedWhileAClickHeldThePointerOnTheAnchorEndsTheRegionAtThePointer)
{
    bed.armAt(Point { 150, 520 });
    bed.aim->anchorRegion(Point { 150, 520 });
    const std::optional<AimSelection> unmoved = bed.aim->currentSelection(Point { 150, 520 });
    ASSERT_TRUE(unmoved && std::holds_alternative<AimElementSelection>(*unmoved));

    bed.moveTo(Point { 300, 100 });
    const auto scrolling = bed.targeting.scrollings.back();
    ASSERT_TRUE(scrolling->onClick);
    scrolling->onClick(Date { 1000.25 });
    scrolling->onOffset(200);
    const std::optional<AimSelection> pressed = bed.aim->currentSelection(Point { 150, 520 });
    ASSERT_TRUE(pressed && std::holds_alternative<AimRegionSelection>(*pressed));
    // The pressed place equals the old anchor, so the end is taken from the pointer at (300, 100).
    // The offset of 200 has moved the anchor from y 520 to 720, which makes the height 620.
    EXPECT_EQ(std::get<AimRegionSelection>(*pressed).rect, Rect(150, 100, 150, 620));
}

TEST_F(AimRegionTest, BlankRegionOffersOnlyThePictureKey)
{
    anchorAt(Point { 600, 700 });
    bed.moveTo(Point { 700, 600 });
    EXPECT_EQ(bed.aim->lastCaption(),
        (AimCaption { QStringLiteral("No readable accessibility text"), std::nullopt,
            { { QStringLiteral("S"), QStringLiteral("+ screenshot") }, keepIt } }));
    bed.flags(0);
    EXPECT_EQ(bed.aim->lastCaption(),
        (AimCaption { QStringLiteral("No readable accessibility text"), std::nullopt,
            { { QStringLiteral("S"), QStringLiteral("+ screenshot") }, escape } }));
}

// A suite of its own, because a plain TEST cannot share a suite name with the AimRegionTest
// fixture. The text brings its own space and dot so it can follow Region or Selected, and is empty
// for zero.
TEST(AimRegionCountTest, CountText)
{
    EXPECT_EQ(PointerAimController::memberCountText(0), QString());
    EXPECT_EQ(PointerAimController::memberCountText(1), QStringLiteral(" \u00B7 1 element"));
    EXPECT_EQ(PointerAimController::memberCountText(12), QStringLiteral(" \u00B7 12 elements"));
}

TEST_F(AimRegionTest, ScrollingMovesTheAnchorWithTheContent)
{
    anchorAt(Point { 150, 520 });
    bed.moveTo(Point { 300, 100 });
    ASSERT_EQ(bed.targeting.scrollings.back()->starts, 1);
    // Adds 200 to the anchor's y and leaves the pointer end at 100, so the rectangle grows from
    // 420 to 620 high. The reader is passed the same offset.
    bed.targeting.scrollings.back()->onOffset(200);
    EXPECT_EQ(bed.aim->scrollOffset(), 200);
    EXPECT_EQ(bed.targeting.readings.back()->offsets, (std::vector<double> { 200 }));
    EXPECT_EQ(bed.aim->regionRect(), Rect(150, 100, 150, 620));
}

TEST_F(AimRegionTest, ReaderAndAutoscrollerAreWiredTogether)
{
    anchorAt(Point { 150, 520 });
    auto reading = bed.targeting.readings.back();
    auto scrolling = bed.targeting.scrollings.back();
    reading->registration(12, 30, SeenSpan { 100, 900 }, true);
    reading->extent(std::nullopt, 800.0);
    ASSERT_EQ(scrolling->registrations.size(), 1u);
    // The pair arrives swapped: the reader reports 12 then 30, the autoscroller takes 30 then 12.
    EXPECT_EQ(scrolling->registrations.front(), (std::pair<double, double> { 30, 12 }));
    EXPECT_EQ(scrolling->seenSpans.front(), (SeenSpan { 100, 900 }));
    EXPECT_EQ(scrolling->extents.front(),
        (std::pair<std::optional<double>, std::optional<double>> { std::nullopt, 800.0 }));
    // Scrolling waits for the reader's whole read of what the region starts on.
    EXPECT_TRUE(scrolling->waitsForStartingPlace);
    ASSERT_TRUE(reading->startingPlaceRead);
    reading->startingPlaceRead();
    EXPECT_FALSE(scrolling->waitsForStartingPlace);
    // The reader hears of each wheel click as it goes, before its offset is believed.
    ASSERT_TRUE(scrolling->onClick);
    scrolling->onClick(Date { 1000.25 });
    EXPECT_EQ(reading->clicks, (std::vector<Date> { Date { 1000.25 } }));
}

TEST_F(AimRegionTest, HeldSelectionEndsAfterThirtySeconds)
{
    anchorAt(Point { 150, 520 });
    bed.flags(0);
    // 29.9 and then 0.2 more bracket the limit, so the selection is alive just before 30 seconds
    // and gone at 30.1.
    bed.advance(29.9);
    EXPECT_TRUE(bed.aim->heldSelection().has_value());
    bed.advance(0.2);
    EXPECT_FALSE(bed.aim->heldSelection().has_value());
    EXPECT_EQ(bed.heldChanges, (std::vector<bool> { true, false }));
}

TEST_F(AimRegionTest, HeldSelectionSurvivesItsKeysButNotOthers)
{
    anchorAt(Point { 150, 520 });
    bed.flags(0);
    // Keys 8 and 53 leave the held selection in place; key 15 ends it.
    bed.key(8);
    bed.key(53);
    EXPECT_TRUE(bed.aim->heldSelection().has_value());
    bed.key(15);
    EXPECT_FALSE(bed.aim->heldSelection().has_value());
}

TEST_F(AimRegionTest, ArmingAgainReleasesTheHeldSelection)
{
    anchorAt(Point { 150, 520 });
    bed.flags(0);
    bed.flags(AimTestBed::leftOption);
    // Just longer than leftOption's arming delay of 0.1, so aiming has begun by the time of the
    // checks.
    bed.advance(0.11);
    EXPECT_TRUE(bed.aim->isAiming());
    EXPECT_FALSE(bed.aim->heldSelection().has_value());
}

TEST_F(AimRegionTest, HeldPictureNamesItsLabel)
{
    bed.targeting.addElement(Rect(600, 600, 100, 100), QStringLiteral("image"), QStringLiteral("Logo"), true);
    anchorAt(Point { 650, 650 });
    bed.flags(0);
    // A held picture shows its kind and label where a text element shows Selected, and its first
    // key copies the picture.
    EXPECT_EQ(bed.aim->lastCaption()->title, QStringLiteral("image"));
    EXPECT_EQ(bed.aim->lastCaption()->detail, QStringLiteral("Logo"));
    EXPECT_EQ(bed.aim->lastCaption()->keys.front(),
        (AimShortcut { QStringLiteral("C"), QStringLiteral("copy picture") }));
}

TEST_F(AimRegionTest, PickingNeedsAMoveAndAPauseOnAnUnchangedOutline)
{
    bed.moveTo(Point { 150, 520 });
    bed.aim->toggleCommentPicking();
    EXPECT_TRUE(bed.aim->isPickingComment());
    EXPECT_EQ(bed.aim->lastCaption()->detail, QStringLiteral("screenshot included"));
    bed.advance(1.0);
    EXPECT_TRUE(bed.picks.empty()); // resting where it started never picks

    bed.moveTo(Point { 160, 410 });
    bed.advance(0.3);
    EXPECT_TRUE(bed.picks.empty());
    // The pause needed is longer than 0.3 seconds and no longer than 0.6: nothing after the first
    // step, one pick after the second.
    bed.advance(0.3);
    ASSERT_EQ(bed.picks.size(), 1u);
    EXPECT_EQ(bed.picks.front().second, Rect(100, 400, 300, 40));
    EXPECT_FALSE(bed.aim->isPickingComment());
    EXPECT_EQ(bed.pickingChanges, (std::vector<bool> { true, false }));
}

TEST_F(AimRegionTest, PickingOverNothingNeverPicks)
{
    bed.moveTo(Point { 700, 700 });
    bed.aim->toggleCommentPicking();
    bed.moveTo(Point { 720, 720 });
    bed.advance(3);
    EXPECT_TRUE(bed.picks.empty());
    EXPECT_TRUE(bed.aim->isPickingComment());
}

TEST_F(AimRegionTest, PickingEndsOnASecondToggleOrAnInterruption)
{
    bed.aim->toggleCommentPicking();
    bed.aim->toggleCommentPicking();
    EXPECT_FALSE(bed.aim->isPickingComment());

    bed.aim->toggleCommentPicking();
    // Keys 53 and 45 and the aim modifier itself leave picking on; key 0 ends it.
    bed.key(53);
    bed.key(45);
    EXPECT_TRUE(bed.aim->isPickingComment());
    bed.flags(AimTestBed::leftOption);
    EXPECT_TRUE(bed.aim->isPickingComment());
    bed.key(0);
    EXPECT_FALSE(bed.aim->isPickingComment());
    // The aim modifier still held does not arm right after picking.
    bed.flags(AimTestBed::leftOption);
    // Five times the 0.1 arming delay, so a missing aim means arming was held back and not merely
    // pending.
    bed.advance(0.5);
    EXPECT_FALSE(bed.aim->isAiming());
}

} // namespace
} // namespace plim
