#include "platform/linux/X11MotionNews.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace plim {
namespace {

struct NewsCase {
    const char* name;
    std::optional<std::uint32_t> handedOver; // the request whose read of the pointer was handed over
    std::uint32_t event; // the request the server had processed when it sent the motion
    bool news;
};

class X11MotionNewsTest : public testing::TestWithParam<NewsCase> { };

TEST_P(X11MotionNewsTest, TellsMotionTheHandedOverPlaceAlreadyHolds)
{
    const NewsCase& c = GetParam();
    X11MotionNews news;
    if (c.handedOver) {
        news.placeHandedOver(*c.handedOver);
    }
    EXPECT_EQ(news.isNews(c.event), c.news);
}

INSTANTIATE_TEST_SUITE_P(Cases, X11MotionNewsTest,
    testing::Values(NewsCase { "nothingHandedOverYet", std::nullopt, 5, true },
        // Sent before the server read the pointer for the batch: its motion is in that place.
        NewsCase { "sentBeforeTheRead", 211, 210, false },
        // Sent once the server had processed the read: the pointer may have moved since.
        NewsCase { "sentRightAfterTheRead", 211, 211, true },
        NewsCase { "sentLater", 211, 240, true },
        // The numbers wrap: an event just before the wrap is older than a read just after it.
        NewsCase { "sentBeforeTheReadAcrossTheWrap", 3, 0xFFFFFFFEu, false },
        NewsCase { "sentAfterTheReadAcrossTheWrap", 0xFFFFFFFEu, 3, true }),
    [](const testing::TestParamInfo<NewsCase>& info) { return std::string(info.param.name); });

TEST(X11MotionNewsTest, AFreshReadMakesTheMotionBeforeItOld)
{
    X11MotionNews news;
    news.placeHandedOver(100);
    EXPECT_TRUE(news.isNews(150));
    news.placeHandedOver(160);
    EXPECT_FALSE(news.isNews(150));
    EXPECT_TRUE(news.isNews(160));
}

} // namespace
} // namespace plim
