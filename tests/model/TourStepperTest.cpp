/*
 * Pins the rules of TourStepper, a position among a fixed number of steps that also remembers
 * which steps were reached. The tests move it with next, back and jump, then check the index, the
 * visited set and the two end flags. Moves that would leave the range must change nothing, which
 * is checked by comparing the whole object with a copy taken before.
 */
#include "model/TourStepper.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace plim {
namespace {

TEST(TourStepperTest, StartsAtTheFirstStep)
{
    const TourStepper stepper(7);
    EXPECT_EQ(stepper.count(), 7);
    EXPECT_EQ(stepper.index(), 0);
    EXPECT_EQ(stepper.visited(), (std::set<int> { 0 }));
    EXPECT_TRUE(stepper.isFirst());
    EXPECT_FALSE(stepper.isLast());
    // The current step is shown as current, not as visited.
    EXPECT_FALSE(stepper.wasVisited(0));
}

TEST(TourStepperTest, SingleStepIsFirstAndLastAndDoesNotMove)
{
    TourStepper stepper(1);
    EXPECT_TRUE(stepper.isFirst());
    EXPECT_TRUE(stepper.isLast());
    const TourStepper before = stepper;
    stepper.next();
    EXPECT_EQ(stepper, before);
    stepper.back();
    EXPECT_EQ(stepper, before);
}

TEST(TourStepperTest, NextAndBackRecordVisitedSteps)
{
    TourStepper stepper(7);
    stepper.back();
    EXPECT_EQ(stepper, TourStepper(7));

    stepper.next();
    stepper.next();
    stepper.next();
    EXPECT_EQ(stepper.index(), 3);
    EXPECT_EQ(stepper.visited(), (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE(stepper.wasVisited(0));
    EXPECT_TRUE(stepper.wasVisited(1));
    EXPECT_TRUE(stepper.wasVisited(2));
    EXPECT_FALSE(stepper.wasVisited(3));
    EXPECT_FALSE(stepper.wasVisited(4));

    // Going back keeps what was seen; the step left behind now counts as visited.
    stepper.back();
    EXPECT_EQ(stepper.index(), 2);
    EXPECT_EQ(stepper.visited(), (std::set<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE(stepper.wasVisited(3));
    EXPECT_FALSE(stepper.wasVisited(2));
}

TEST(TourStepperTest, JumpToTheEndThenStepAround)
{
    TourStepper stepper(7);
    stepper.jump(6);
    EXPECT_EQ(stepper.index(), 6);
    // A jump marks only the step it lands on: 1 to 5 were passed over and stay out of the set.
    EXPECT_EQ(stepper.visited(), (std::set<int> { 0, 6 }));
    EXPECT_TRUE(stepper.isLast());
    EXPECT_FALSE(stepper.isFirst());

    const TourStepper atEnd = stepper;
    stepper.next();
    EXPECT_EQ(stepper, atEnd);

    stepper.back();
    EXPECT_EQ(stepper.index(), 5);
    EXPECT_EQ(stepper.visited(), (std::set<int> { 0, 5, 6 }));
    EXPECT_FALSE(stepper.wasVisited(4));
}

TEST(TourStepperTest, JumpOutsideTheRangeChangesNothing)
{
    TourStepper stepper(7);
    stepper.jump(2);
    const TourStepper before = stepper;
    // With 7 steps the valid ones are 0 to 6, so 7 and -1 are the nearest values outside. The two
    // int limits are there for a range check that does arithmetic on the step.
    for (const int step : { 7, -1, 100, INT_MIN, INT_MAX }) {
        SCOPED_TRACE(step);
        stepper.jump(step);
        EXPECT_EQ(stepper, before);
    }
    stepper.jump(2);
    EXPECT_EQ(stepper, before);
}

TEST(TourStepperTest, EqualityComparesCountIndexAndVisited)
{
    TourStepper a(5);
    TourStepper b(5);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, TourStepper(6));
    a.jump(2);
    b.next();
    b.next();
    EXPECT_EQ(a.index(), b.index());
    EXPECT_NE(a, b); // {0, 2} against {0, 1, 2}
    // Visiting step 1 late gives a the same set as b; the order of visits does not count.
    a.jump(1);
    a.jump(2);
    EXPECT_EQ(a, b);
}

TEST(TourStepperDeathTest, RefusesFewerThanOneStep)
{
    // This style runs the test binary anew for the child instead of only forking, so threads of
    // the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TourStepper(0), "at least one step");
    EXPECT_DEATH(TourStepper(-3), "at least one step");
}

} // namespace
} // namespace plim
