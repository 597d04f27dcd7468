#include "platform/linux/X11OverlayPixels.h"

#include <QRegion>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace plim {
namespace {

// A dashed rectangular ring of `line` pixels: dashes of `on` pixels, `off` apart, along each side.
QRegion dashedRing(const QRect& outer, int line, int on, int off)
{
    QRegion ring;
    for (int x = outer.left(); x <= outer.right(); x += on + off) {
        const int width = std::min(on, outer.right() + 1 - x);
        ring += QRect(x, outer.top(), width, line);
        ring += QRect(x, outer.bottom() + 1 - line, width, line);
    }
    for (int y = outer.top() + line; y <= outer.bottom() - line; y += on + off) {
        const int height = std::min(on, outer.bottom() + 1 - line - y);
        ring += QRect(outer.left(), y, line, height);
        ring += QRect(outer.right() + 1 - line, y, line, height);
    }
    return ring;
}

qint64 areaOf(const std::vector<QRect>& rects)
{
    qint64 area = 0;
    for (const QRect& rect : rects) {
        area += qint64(rect.width()) * rect.height();
    }
    return area;
}

// Checks that `rects` send every pixel of `region` once, and none outside the rectangle around it;
// answers what they cover.
QRegion expectCovers(const QRegion& region, const std::vector<QRect>& rects, const std::string& what)
{
    QRegion covered;
    for (const QRect& rect : rects) {
        EXPECT_FALSE(rect.isEmpty()) << what;
        EXPECT_FALSE(covered.intersects(rect)) << what << ": a pixel is sent twice";
        covered += rect;
    }
    EXPECT_TRUE((region - covered).isEmpty()) << what << ": a part of the region is not sent";
    EXPECT_TRUE((covered - region.boundingRect()).isEmpty()) << what;
    return covered;
}

TEST(X11OverlayPixelsTest, SendsARegionInAFewRectanglesCoveringItAndLittleElse)
{
    constexpr qint64 worth = X11OverlayPixels::sendWorth;
    // Pieces 4 rows high, as far apart as joining them sends at most, or just more than, a
    // request's worth of pixels that are neither's.
    constexpr int joinedGap = int(worth / 4);
    constexpr int apartGap = joinedGap + 1;
    struct Case {
        const char* what;
        QRegion region;
        // The most rectangles and the most pixels it may be sent in.
        std::size_t maxRectangles;
        qint64 maxArea;
        // A part no rectangle may reach (what lies between the pieces), where one is given.
        QRect spared;
    };
    const QRect outer(100, 50, 460, 150);
    const Case cases[] = {
        { "nothing", QRegion(), 0, 0, {} },
        { "one rectangle", QRegion(10, 20, 300, 120), 1, 300 * 120, {} },
        { "two pieces close enough", QRegion(0, 0, 10, 4) + QRegion(10 + joinedGap, 0, 10, 4), 1,
            (20 + joinedGap) * 4, {} },
        { "two pieces too far apart", QRegion(0, 0, 10, 4) + QRegion(10 + apartGap, 0, 10, 4), 2, 2 * 10 * 4,
            QRect(10, 0, apartGap, 4) },
        // A strip along each side, never the middle, which the rectangle around it would send.
        // Each join sends at most a request's worth of pixels that are not the ring's.
        { "a dashed ring", dashedRing(outer, 2, 6, 4), 6, 2 * 460 * 2 + 2 * 2 * 150 + 4 * worth,
            outer.adjusted(16, 16, -16, -16) },
    };
    for (const Case& test : cases) {
        const std::vector<QRect> rects = X11OverlayPixels::sendRectangles(test.region);
        const QRegion covered = expectCovers(test.region, rects, test.what);
        EXPECT_LE(rects.size(), test.maxRectangles) << test.what;
        EXPECT_LE(areaOf(rects), test.maxArea) << test.what;
        if (!test.spared.isEmpty()) {
            EXPECT_FALSE(covered.intersects(test.spared)) << test.what;
        }
    }
}

TEST(X11OverlayPixelsTest, SendsScatteredPiecesEachOnceWhereJoinsReachOtherRectangles)
{
    // Pieces strewn at random (the same every run): a rectangle grown by a join may come to reach
    // others made before it, which are then taken in.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> place(0, 300);
    std::uniform_int_distribution<int> side(1, 40);
    for (int round = 0; round < 200; ++round) {
        QRegion region;
        for (int piece = 0; piece < 12; ++piece) {
            region += QRect(place(random), place(random), side(random), side(random));
        }
        expectCovers(region, X11OverlayPixels::sendRectangles(region), "round " + std::to_string(round));
    }
}

} // namespace
} // namespace plim
