/*
 * Checks that scroll amounts in pixels are gathered into whole wheel clicks, with what is left
 * over kept for the next call. Each case feeds its amounts in turn to one gatherer and compares
 * the clicks that every call returns.
 */
#include "platform/linux/X11ScrollGatherer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace plim {
namespace {

struct GatherCase {
    const char* name;
    std::vector<std::pair<std::int32_t, std::int32_t>> pixels; // vertical, horizontal per call
    std::vector<X11ScrollGatherer::Clicks> clicks;
};

class X11ScrollGathererTest : public testing::TestWithParam<GatherCase> { };

TEST_P(X11ScrollGathererTest, GathersPixelsIntoWholeClicks)
{
    const GatherCase& c = GetParam();
    // One click is 40 pixels: 100 gives two and leaves 20, and 20 more complete the third.
    X11ScrollGatherer gatherer(40);
    std::vector<X11ScrollGatherer::Clicks> clicks;
    for (const auto& [vertical, horizontal] : c.pixels) {
        clicks.push_back(gatherer.addPixels(vertical, horizontal));
    }
    EXPECT_EQ(clicks, c.clicks);
}

using Clicks = X11ScrollGatherer::Clicks;

// Clicks are cut towards zero, so -30 gives none yet. After a turn the old remainder is dropped:
// 30, then -30, then -10 reach -40 and one click down, where keeping the 30 would have left only
// -10.
INSTANTIATE_TEST_SUITE_P(Cases, X11ScrollGathererTest,
    testing::Values(GatherCase { "smallAmountsAddUp", { { 15, 0 }, { 15, 0 }, { 15, 0 } },
                        { Clicks {}, Clicks {}, Clicks { 1, 0 } } },
        GatherCase {
            "remainderCarriesOver", { { 100, 0 }, { 20, 0 } }, { Clicks { 2, 0 }, Clicks { 1, 0 } } },
        GatherCase { "downwards", { { -30, 0 }, { -30, 0 }, { -30, 0 } },
            { Clicks {}, Clicks { -1, 0 }, Clicks { -1, 0 } } },
        GatherCase { "turnDropsTheOtherDirection", { { 30, 0 }, { -30, 0 }, { -10, 0 } },
            { Clicks {}, Clicks {}, Clicks { -1, 0 } } },
        GatherCase { "axesApart", { { 30, -50 }, { 30, -30 } }, { Clicks { 0, -1 }, Clicks { 1, -1 } } },
        GatherCase { "zeroLeavesTheRemainder", { { 30, 0 }, { 0, 0 }, { 10, 0 } },
            { Clicks {}, Clicks {}, Clicks { 1, 0 } } }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
