/*
 * Runs rectangle geometry through tables of inputs and expected results, then adds single checks
 * for cases that do not fit a table. Three row types cover rules between two rectangles, queries
 * on one rectangle and operations that return a new one; a fourth covers points. The tables build
 * rectangles straight from stored fields, so negative sizes reach the code as given. Equality is
 * exact on those fields, which means a result must have the right sign and form as well as the
 * right area.
 */
#include "model/Rect.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace plim {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in plim, outside the
// unnamed namespace. It prints the stored fields, so a negative size stays visible in a failure
// message.
void PrintTo(const Rect& rect, std::ostream* out)
{
    *out << "{" << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", "
         << rect.size.height << "}";
}

namespace {

// Must stay above pairCases, whose rows copy it. It is a different value from the zero rectangle,
// which is empty but not null.
const Rect null = Rect::null();

// Expected values for one pair; only aContainsB depends on which rectangle is a.
struct PairCase {
    const char* name;
    Rect a;
    Rect b;
    // Follows strict comparison of min against max on both axes. A caret at x 5 inside 0 to 10
    // intersects because 0 < 5 and 5 < 10; at x 0 it does not, since 0 < 0 fails.
    bool intersects;
    // Null in the rows where intersects is false. Otherwise it runs from the larger min to the
    // smaller max: 0 to 10 and 5 to 15 give 5 to 10, so size 5.
    Rect intersection;
    // Null adds nothing to a union, but an empty rectangle still has a position: one at 20, 20
    // stretches 0 to 10 into 0 to 20.
    Rect unionWith;
    // Edges may coincide on both sides, unlike for points, so a rectangle contains itself and one
    // ending at its max edge.
    bool aContainsB;
};

// Rules between two rectangles. Every row is checked both ways round where the rule is symmetric.
const std::vector<PairCase> pairCases = {
    { "overlapping", { 0, 0, 10, 10 }, { 5, 5, 10, 10 }, true, { 5, 5, 5, 5 }, { 0, 0, 15, 15 }, false },
    { "nested", { 0, 0, 10, 10 }, { 2, 3, 4, 5 }, true, { 2, 3, 4, 5 }, { 0, 0, 10, 10 }, true },
    { "identical", { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, true, { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, true },
    { "inner rect touching the max edges", { 0, 0, 10, 10 }, { 5, 5, 5, 5 }, true, { 5, 5, 5, 5 },
        { 0, 0, 10, 10 }, true },
    { "touching along a vertical edge", { 0, 0, 10, 10 }, { 10, 0, 10, 10 }, false, null, { 0, 0, 20, 10 },
        false },
    { "touching along a horizontal edge", { 0, 0, 10, 10 }, { 0, 10, 10, 10 }, false, null, { 0, 0, 10, 20 },
        false },
    { "touching at a corner", { 0, 0, 10, 10 }, { 10, 10, 5, 5 }, false, null, { 0, 0, 15, 15 }, false },
    { "disjoint", { 0, 0, 10, 10 }, { 20, 30, 5, 5 }, false, null, { 0, 0, 25, 35 }, false },
    { "negative size counts as standardized", { 10, 10, -10, -10 }, { 5, 5, 10, 10 }, true, { 5, 5, 5, 5 },
        { 0, 0, 15, 15 }, false },
    { "negative size nested", { 0, 0, 10, 10 }, { 8, 8, -4, -4 }, true, { 4, 4, 4, 4 }, { 0, 0, 10, 10 },
        true },
    { "zero-width caret strictly inside", { 0, 0, 10, 10 }, { 5, 2, 0, 4 }, true, { 5, 2, 0, 4 },
        { 0, 0, 10, 10 }, true },
    { "zero-width caret on the min edge", { 0, 0, 10, 10 }, { 0, 2, 0, 4 }, false, null, { 0, 0, 10, 10 },
        true },
    { "empty rect outside still widens the union", { 0, 0, 10, 10 }, { 20, 20, 0, 0 }, false, null,
        { 0, 0, 20, 20 }, false },
    { "null with a rect", null, { 1, 2, 3, 4 }, false, null, { 1, 2, 3, 4 }, false },
    { "rect with null", { 1, 2, 3, 4 }, null, false, null, { 1, 2, 3, 4 }, false },
    { "null with null", null, null, false, null, null, false },
};

TEST(RectTest, PairRules)
{
    for (const PairCase& row : pairCases) {
        // Adds the row name to failures inside this iteration, since the expectations alone do not
        // tell which row broke.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.a.intersects(row.b), row.intersects);
        EXPECT_EQ(row.b.intersects(row.a), row.intersects);
        EXPECT_EQ(row.a.intersection(row.b), row.intersection);
        // Comparison is by stored fields, so both orders must yield the same origin and a positive
        // size, even when one input has a negative size.
        EXPECT_EQ(row.b.intersection(row.a), row.intersection);
        EXPECT_EQ(row.a.unionWith(row.b), row.unionWith);
        EXPECT_EQ(row.a.contains(row.b), row.aContainsB);
    }
}

struct PointCase {
    Point point;
    bool contained;
};

TEST(RectTest, ContainsPointIsClosedAtMinAndOpenAtMax)
{
    // Contained x runs from 0 up to but not including 10, and y from 0 up to but not including 20.
    const Rect rect(0, 0, 10, 20);
    const std::vector<PointCase> cases = {
        { { 0, 0 }, true },
        { { 5, 10 }, true },
        { { 9.999, 19.999 }, true },
        { { 10, 5 }, false },
        { { 5, 20 }, false },
        { { 10, 20 }, false },
        { { -0.001, 5 }, false },
        { { 5, -0.001 }, false },
    };
    for (const PointCase& row : cases) {
        SCOPED_TRACE(testing::Message() << row.point.x << ", " << row.point.y);
        EXPECT_EQ(rect.contains(row.point), row.contained);
        // The same area given with negative sizes answers the same.
        EXPECT_EQ(Rect(10, 20, -10, -20).contains(row.point), row.contained);
    }

    // Tiling rectangles claim a shared edge exactly once.
    EXPECT_FALSE(Rect(0, 0, 10, 10).contains(Point { 10, 5 }));
    // x 10 is the open max edge of the first rectangle and the closed min edge of the second, so
    // exactly one of them answers true.
    EXPECT_TRUE(Rect(10, 0, 10, 10).contains(Point { 10, 5 }));

    // With zero width the x range starts and ends at 3 with its end excluded, so not even a point
    // on the line is inside.
    EXPECT_FALSE(Rect(3, 3, 0, 5).contains(Point { 3, 4 }));
    EXPECT_FALSE(null.contains(Point { 0, 0 }));
}

// One rectangle with the answers it must give; the edges describe the standardized area, not the
// stored fields.
struct ShapeCase {
    const char* name;
    Rect rect;
    bool isNull;
    bool isEmpty;
    Rect standardized;
    // For x 5 and width -4 the edges are 5 - 4 = 1 and 5, so minX is 1, midX is 3, maxX is 5 and
    // width is 4.
    double minX, midX, maxX, minY, midY, maxY, width, height;
};

TEST(RectTest, ShapeQueries)
{
    const std::vector<ShapeCase> cases = {
        { "plain", { 1, 2, 4, 6 }, false, false, { 1, 2, 4, 6 }, 1, 3, 5, 2, 5, 8, 4, 6 },
        { "negative width", { 5, 2, -4, 6 }, false, false, { 1, 2, 4, 6 }, 1, 3, 5, 2, 5, 8, 4, 6 },
        { "negative height", { 1, 8, 4, -6 }, false, false, { 1, 2, 4, 6 }, 1, 3, 5, 2, 5, 8, 4, 6 },
        { "zero width is empty but not null", { 3, 4, 0, 6 }, false, true, { 3, 4, 0, 6 }, 3, 3, 3, 4, 7, 10,
            0, 6 },
        { "zero rect", {}, false, true, {}, 0, 0, 0, 0, 0, 0, 0, 0 },
    };
    for (const ShapeCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rect.isNull(), row.isNull);
        EXPECT_EQ(row.rect.isEmpty(), row.isEmpty);
        EXPECT_EQ(row.rect.standardized(), row.standardized);
        // Allows a few units in the last place, whereas the rectangle comparison above is exact.
        EXPECT_DOUBLE_EQ(row.rect.minX(), row.minX);
        EXPECT_DOUBLE_EQ(row.rect.midX(), row.midX);
        EXPECT_DOUBLE_EQ(row.rect.maxX(), row.maxX);
        EXPECT_DOUBLE_EQ(row.rect.minY(), row.minY);
        EXPECT_DOUBLE_EQ(row.rect.midY(), row.midY);
        EXPECT_DOUBLE_EQ(row.rect.maxY(), row.maxY);
        EXPECT_DOUBLE_EQ(row.rect.width(), row.width);
        EXPECT_DOUBLE_EQ(row.rect.height(), row.height);
    }

    // Null is both null and empty, so isEmpty alone cannot tell it from a zero-width rectangle.
    EXPECT_TRUE(null.isNull());
    EXPECT_TRUE(null.isEmpty());
    EXPECT_EQ(null.width(), 0);
    EXPECT_EQ(null.standardized(), null);
    // Equality compares the stored fields; the same area with a negative size is another value.
    EXPECT_NE(Rect(5, 2, -4, 6), Rect(1, 2, 4, 6));
    EXPECT_EQ(Rect(5, 2, -4, 6).standardized(), Rect(1, 2, 4, 6).standardized());
}

// Expected results for one rectangle; the inset and offset amounts are fixed at 1 horizontally and
// 2 vertically.
struct TransformCase {
    const char* name;
    Rect rect;
    // Min edges round down and max edges round up. With y 1.25 and height 3.5 the span is 1.25 to
    // 4.75, which becomes 1 to 5, so height 4.
    Rect integral;
    // The amount comes off both sides: height 3.5 - 4 is negative and gives null, while height 4 -
    // 4 leaves a zero-size rectangle that keeps its origin.
    Rect insetByOneTwo;
    // Moves the origin only, so a negative size stays negative here, although integral and insetBy
    // return standardized results.
    Rect offsetByOneTwo;
};

TEST(RectTest, Transforms)
{
    const std::vector<TransformCase> cases = {
        { "whole", { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, { 1, 2, 8, 6 }, { 1, 2, 10, 10 } },
        { "fractional", { 0.5, 1.25, 2.5, 3.5 }, { 0, 1, 3, 4 }, null, { 1.5, 3.25, 2.5, 3.5 } },
        { "fractional with room left", { 0.5, 1.25, 2.5, 4.5 }, { 0, 1, 3, 5 }, { 1.5, 3.25, 0.5, 0.5 },
            { 1.5, 3.25, 2.5, 4.5 } },
        { "negative origin", { -1.5, -2.5, 1, 1 }, { -2, -3, 2, 2 }, null, { -0.5, -0.5, 1, 1 } },
        { "negative size", { 10, 10, -10, -10 }, { 0, 0, 10, 10 }, { 1, 2, 8, 6 }, { 11, 12, -10, -10 } },
        { "inset to exactly nothing", { 0, 0, 2, 4 }, { 0, 0, 2, 4 }, { 1, 2, 0, 0 }, { 1, 2, 2, 4 } },
        { "null", null, null, null, null },
    };
    for (const TransformCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.rect.integral(), row.integral);
        EXPECT_EQ(row.rect.insetBy(1, 2), row.insetByOneTwo);
        EXPECT_EQ(row.rect.offsetBy(1, 2), row.offsetByOneTwo);
    }
    // A negative inset grows the rectangle.
    EXPECT_EQ(Rect(0, 0, 10, 10).insetBy(-1, -2), Rect(-1, -2, 12, 14));
}

TEST(RectTest, QtConversionsKeepTheFields)
{
    // The negative width shows whether either conversion standardizes on the way, as that would
    // change the stored fields.
    const Rect rect(1.5, -2, -3, 4);
    EXPECT_EQ(Rect::fromQRectF(rect.toQRectF()), rect);
    EXPECT_EQ(Point::fromQPointF(QPointF(1, 2)), (Point { 1, 2 }));
}

} // namespace
} // namespace plim
