/*
 * Checks how the shift between two samples of row brightness is estimated, using made-up rows
 * instead of captures. Textured rows have one true shift, which tests the search range and the
 * overlap that must remain. Flat, faint or short samples must give no answer. Striped rows match
 * at many shifts, so there the caller's expected shift decides, or nothing does.
 */
#include "capture/scrolling/StripScroll.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace plim {
namespace {

// Rows of a strip with texture that never repeats: a fixed pseudo-random sequence.
std::vector<float> texture(int count, std::uint32_t seed)
{
    std::vector<float> rows;
    std::uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        // Unsigned arithmetic wraps at 32 bits, so a seed gives the same rows on every platform.
        // The top byte is used because the low bits of such a generator repeat after short
        // periods.
        state = state * 1664525u + 1013904223u;
        rows.push_back(static_cast<float>((state >> 24) & 0xff));
    }
    return rows;
}

// `previous` after the content moved up by `shift` rows: row l shows what row l + shift showed;
// rows that scrolled in are new.
std::vector<float> scrolled(const std::vector<float>& previous, int shift)
{
    const int n = static_cast<int>(previous.size());
    // The seed differs from those of the samples under test, so rows that scroll in do not match
    // old ones.
    const std::vector<float> fresh = texture(n, 99);
    std::vector<float> next(previous.size());
    for (int l = 0; l < n; ++l) {
        const int source = l + shift;
        // With 200 rows and a shift of 20, row 0 takes old row 20 and rows 180 to 199 are fresh.
        // With -20, rows 0 to 19 are fresh instead.
        next[l] = source >= 0 && source < n ? previous[source] : fresh[l];
    }
    return next;
}

// Dark and light bands every 10 rows.
std::vector<float> stripes(int count)
{
    std::vector<float> rows;
    for (int i = 0; i < count; ++i) {
        rows.push_back(i % 10 < 5 ? 40.f : 200.f);
    }
    return rows;
}

TEST(StripScrollEstimate, FindsTheShiftOfTexturedContent)
{
    const std::vector<float> before = texture(200, 7);
    struct Case {
        const char* what;
        std::vector<float> next;
        int maxShift;
        std::optional<int> shift;
    };
    // The range is inclusive: a shift of 30 is found with a range of 30, while a shift of 40 gives
    // no answer rather than the nearest edge. A negative range finds nothing even for identical
    // rows.
    const Case cases[] = {
        { "unchanged", before, 100, 0 },
        { "moved up 20", scrolled(before, 20), 100, 20 },
        { "moved down 20", scrolled(before, -20), 100, -20 },
        { "moved up 1", scrolled(before, 1), 100, 1 },
        { "moved up beyond the search", scrolled(before, 40), 30, std::nullopt },
        { "moved up to the search's edge", scrolled(before, 30), 30, 30 },
        { "negative search range", before, -1, std::nullopt },
        { "nothing in common", texture(200, 12345), 100, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripScroll::estimateShift(before, c.next, c.maxShift, 0, false), c.shift) << c.what;
    }
}

TEST(StripScrollEstimate, KeepsAThirdOfTheRowsOverlapping)
{
    // 90 rows: shifts up to 60 are tried whatever the range asked for.
    const std::vector<float> before = texture(90, 3);
    EXPECT_EQ(StripScroll::estimateShift(before, scrolled(before, 60), 400, 0, false), 60);
    EXPECT_EQ(StripScroll::estimateShift(before, scrolled(before, -60), 400, 0, false), -60);
    // A shift of 61 would leave 29 of 90 rows overlapping, one below the third, and naming it as
    // the expected shift does not admit it.
    EXPECT_EQ(StripScroll::estimateShift(before, scrolled(before, 61), 400, 61, false), std::nullopt);
}

TEST(StripScrollEstimate, NeedsRowsAndContrast)
{
    const std::vector<float> gray(100, 128.f);
    EXPECT_EQ(StripScroll::estimateShift(gray, gray, 50, 0, false), std::nullopt) << "flat";
    std::vector<float> faint(100, 128.f);
    for (std::size_t i = 0; i < faint.size(); i += 2) {
        faint[i] = 133.f; // contrast 2.5
    }
    EXPECT_EQ(StripScroll::estimateShift(faint, faint, 50, 0, false), std::nullopt) << "faint";

    const std::vector<float> short31 = texture(31, 5);
    EXPECT_EQ(StripScroll::estimateShift(short31, short31, 10, 0, false), std::nullopt);
    // 32 rows are the fewest that give an answer. The result here is a shift of 0, which differs
    // from having no result.
    const std::vector<float> rows32 = texture(32, 5);
    EXPECT_EQ(StripScroll::estimateShift(rows32, rows32, 10, 0, false), 0);
    EXPECT_EQ(StripScroll::estimateShift(texture(100, 5), short31, 10, 0, false), std::nullopt)
        << "the shorter sample counts";
}

TEST(StripScrollEstimate, ResolvesRepeatingContentByTheExpectedShift)
{
    const std::vector<float> before = stripes(100);
    struct Case {
        const char* what;
        int expected;
        bool ignoreExpected;
        std::optional<int> shift;
    };
    // The bands repeat every 10 rows, so each multiple of 10 up to 60 either way matches
    // perfectly. For 8, the candidate 10 is 2 away, within a third of 8. For 25, both 20 and 30
    // are 5 away. For 100, the nearest is 60, and 40 away exceeds a third of 100. With the
    // expectation ignored nothing separates the candidates, so there is no answer.
    const Case cases[] = {
        { "expected 0", 0, false, 0 },
        { "expected 40", 40, false, 40 },
        { "expected 8: the nearest candidate is 10", 8, false, 10 },
        { "expected 25: equal distance, the earlier candidate", 25, false, 20 },
        { "expected 100, farther than a third of it", 100, false, std::nullopt },
        { "expectation ignored", 40, true, std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripScroll::estimateShift(before, before, 60, c.expected, c.ignoreExpected), c.shift)
            << c.what;
    }
}

} // namespace
} // namespace plim
