/*
 * Checks that the picture codec turns raster bytes into an image and back, and answers with
 * nothing, not an exception, when it cannot.
 */
#include "clipboard/PictureCodec.h"

#include "ClipboardTestSupport.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using namespace plim::test;

TEST(PictureCodec, DecodesRasterPicturesAndWritesThemBack)
{
    const std::optional<QImage> image = PictureCodec::decode(pictureBytes("jpeg", 12, 10));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(12, 10));
    const std::optional<QByteArray> png = PictureCodec::encode(*image, "png");
    ASSERT_TRUE(png);
    EXPECT_EQ(QImage::fromData(*png, "png").size(), QSize(12, 10));
    // An unknown format name and a null image both give an empty result, which callers have to
    // check before use.
    EXPECT_FALSE(PictureCodec::encode(*image, "no-such-format"));
    EXPECT_FALSE(PictureCodec::encode(QImage(), "png"));
}

TEST(PictureCodec, AnExpectedFormatMustMatchTheContent)
{
    const QByteArray jpeg = pictureBytes("jpeg");
    EXPECT_TRUE(PictureCodec::decode(jpeg, "jpeg"));
    // The expected format is held against the content, so a good JPEG asked for as TIFF is
    // refused.
    EXPECT_FALSE(PictureCodec::decode(jpeg, "tiff"));
}

TEST(PictureCodec, RefusesWhatIsNotASafeRasterPicture)
{
    const QByteArray png = pictureBytes("png", 300, 200);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        { "empty", QByteArray() },
        { "text", "just some words" },
        { "huge header", pngHeaderClaiming(200'000, 200'000) },
        { "header only", pngHeaderClaiming(300, 200) },
        { "svg",
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><image "
            "href=\"file:///etc/hostname\"/></svg>" },
    };
    // A believable size is not enough: a header claiming 300 by 200 is refused like the one
    // claiming 200,000 by 200,000.
    for (const auto& c : cases) {
        EXPECT_FALSE(PictureCodec::decode(c.bytes)) << c.name;
    }
}

} // namespace
} // namespace plim
