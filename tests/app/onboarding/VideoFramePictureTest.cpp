/*
 * Builds small video frames sample by sample and checks the picture that VideoFramePicture::of
 * makes of them. frameOf writes two flat colours into whichever YUV layout is asked for, and near
 * compares the resulting pixels with a small tolerance. The remaining tests write their frames by
 * hand, to cover an odd width, an RGB layout and an invalid frame. In each case the frame is
 * mapped, filled and unmapped before it is converted.
 */
#include "app/onboarding/VideoFramePicture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace plim::test {
namespace {

using Format = QVideoFrameFormat;

// One colour as a decoder hands it: its Y, Cb and Cr samples under a matrix and range.
struct Yuv {
    int y;
    int u;
    int v;
};

// A 4 × 2 frame whose left half is `left` and right half `right` (each half one chroma sample
// wide in every layout), written into the planes as the layout places them.
QVideoFrame frameOf(Format::PixelFormat pixelFormat, Yuv left, Yuv right, Format::ColorSpace space,
    Format::ColorRange range)
{
    // Four pixels wide gives two chroma samples per row, one for each half, so no sample straddles
    // the colour border and the expected colours stay pure.
    Format format(QSize(4, 2), pixelFormat);
    format.setColorSpace(space);
    format.setColorRange(range);
    QVideoFrame frame(format);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(frame.map(QVideoFrame::WriteOnly));
    // Rows are found through bytesPerLine, as a plane's rows may be padded beyond the visible
    // width.
    const auto at = [&](int plane, int x, int y) { return frame.bits(plane) + y * frame.bytesPerLine(plane) + x; };
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            *at(0, x, y) = uchar(x < 2 ? left.y : right.y);
        }
    }
    // 4:2:2 keeps full chroma height, so two picture rows have two chroma rows. The other layouts
    // here halve the height, and two picture rows share one.
    const int chromaRows = pixelFormat == Format::Format_YUV422P ? 2 : 1;
    for (int row = 0; row < chromaRows; ++row) {
        for (int half = 0; half < 2; ++half) {
            const Yuv& colour = half == 0 ? left : right;
            // YUV420P and YUV422P keep Cb in plane 1 and Cr in plane 2, and YV12 swaps those
            // planes. NV12 and NV21 interleave the pair in plane 1, so the right half lies at
            // bytes 2 and 3 of the row, with Cr first for NV21.
            switch (pixelFormat) {
            case Format::Format_YUV420P:
            case Format::Format_YUV422P:
                *at(1, half, row) = uchar(colour.u);
                *at(2, half, row) = uchar(colour.v);
                break;
            case Format::Format_YV12:
                *at(1, half, row) = uchar(colour.v);
                *at(2, half, row) = uchar(colour.u);
                break;
            case Format::Format_NV12:
                *at(1, 2 * half, row) = uchar(colour.u);
                *at(1, 2 * half + 1, row) = uchar(colour.v);
                break;
            case Format::Format_NV21:
                *at(1, 2 * half, row) = uchar(colour.v);
                *at(1, 2 * half + 1, row) = uchar(colour.u);
                break;
            default:
                ADD_FAILURE() << "not a YUV layout of this test";
            }
        }
    }
    // A frame mapped for writing has to be unmapped before it can be mapped again for reading.
    frame.unmap();
    return frame;
}

::testing::AssertionResult near(QRgb actual, QRgb expected)
{
    // Allows for rounding in the conversion: a channel may be off by 2, and 3 fails. Alpha is not
    // compared.
    const auto apart = [](int a, int b) { return std::abs(a - b) > 2; };
    if (apart(qRed(actual), qRed(expected)) || apart(qGreen(actual), qGreen(expected))
        || apart(qBlue(actual), qBlue(expected))) {
        return ::testing::AssertionFailure() << std::hex << "got #" << (actual & 0xFFFFFF) << ", want #"
                                             << (expected & 0xFFFFFF);
    }
    return ::testing::AssertionSuccess();
}

// Each case gives both halves of one frame. For video-range BT.601 red, Y 81 gives 1.164 × (81 −
// 16) ≈ 75.7, and Cr 240 adds 1.596 × 112 ≈ 178.7 to red, about 254; green and blue fall just
// below 0 and are clamped. In full range, 76 + 1.402 × 127 ≈ 254, which is why that row expects
// 254 and not 255.
struct ColourCase {
    const char* name;
    Format::ColorSpace space;
    Format::ColorRange range;
    Yuv left;
    QRgb leftRgb;
    Yuv right;
    QRgb rightRgb;
};

// Pure colours under each matrix and range, as an encoder writes them.
const ColourCase colourCases[] = {
    { "Bt601VideoRedBlue", Format::ColorSpace_BT601, Format::ColorRange_Video, { 81, 90, 240 }, qRgb(255, 0, 0),
        { 41, 240, 110 }, qRgb(0, 0, 255) },
    { "Bt601VideoWhiteBlack", Format::ColorSpace_BT601, Format::ColorRange_Video, { 235, 128, 128 },
        qRgb(255, 255, 255), { 16, 128, 128 }, qRgb(0, 0, 0) },
    // Standard-definition frames that name no matrix are BT.601; the range is video unless said.
    { "UndefinedIsBt601Green", Format::ColorSpace_Undefined, Format::ColorRange_Unknown, { 145, 54, 34 },
        qRgb(0, 255, 0), { 126, 128, 128 }, qRgb(128, 128, 128) },
    { "Bt709VideoRedBlue", Format::ColorSpace_BT709, Format::ColorRange_Video, { 63, 102, 240 }, qRgb(255, 0, 0),
        { 32, 240, 118 }, qRgb(0, 0, 255) },
    { "Bt601FullRedGrey", Format::ColorSpace_BT601, Format::ColorRange_Full, { 76, 85, 255 }, qRgb(254, 0, 0),
        { 128, 128, 128 }, qRgb(128, 128, 128) },
};

// The five layouts hold the same samples in different places, so every colour case expects the
// same picture from each, 25 frames in all.
const Format::PixelFormat yuvLayouts[] = { Format::Format_YUV420P, Format::Format_YV12, Format::Format_YUV422P,
    Format::Format_NV12, Format::Format_NV21 };

TEST(VideoFramePictureTest, ConvertsEachYuvLayoutWithItsMatrixAndRangeAtTheFramesSize)
{
    for (const Format::PixelFormat layout : yuvLayouts) {
        for (const ColourCase& c : colourCases) {
            SCOPED_TRACE(std::string(c.name) + " in layout " + std::to_string(int(layout)));
            const QImage picture = VideoFramePicture::of(frameOf(layout, c.left, c.right, c.space, c.range));
            // Stops here on a wrong size, since the loops below read pixels by fixed coordinates.
            ASSERT_EQ(picture.size(), QSize(4, 2));
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 4; ++x) {
                    EXPECT_TRUE(near(picture.pixel(x, y), x < 2 ? c.leftRgb : c.rightRgb)) << "at " << x << "," << y;
                }
            }
        }
    }
}

// A frame of odd width: its last pixel has a chroma sample of its own, which no other pixel shares.
TEST(VideoFramePictureTest, TheLastPixelOfAnOddWidthTakesItsOwnChroma)
{
    for (const Format::PixelFormat layout : { Format::Format_YUV420P, Format::Format_NV12 }) {
        SCOPED_TRACE(int(layout));
        // Three pixels need (3 + 1) / 2 = 2 chroma samples: the first covers pixels 0 and 1, the
        // second pixel 2 alone.
        Format format(QSize(3, 2), layout);
        format.setColorSpace(Format::ColorSpace_BT601);
        format.setColorRange(Format::ColorRange_Video);
        QVideoFrame frame(format);
        ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
        const auto at = [&](int plane, int x, int y) { return frame.bits(plane) + y * frame.bytesPerLine(plane) + x; };
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 3; ++x) {
                *at(0, x, y) = uchar(x < 2 ? 126 : 81);
            }
        }
        // Grey for the first two pixels, red for the last.
        const Yuv samples[2] = { { 0, 128, 128 }, { 0, 90, 240 } };
        for (int sample = 0; sample < 2; ++sample) {
            if (layout == Format::Format_NV12) {
                *at(1, 2 * sample, 0) = uchar(samples[sample].u);
                *at(1, 2 * sample + 1, 0) = uchar(samples[sample].v);
            } else {
                *at(1, sample, 0) = uchar(samples[sample].u);
                *at(2, sample, 0) = uchar(samples[sample].v);
            }
        }
        frame.unmap();
        const QImage picture = VideoFramePicture::of(frame);
        ASSERT_EQ(picture.size(), QSize(3, 2));
        for (int y = 0; y < 2; ++y) {
            // Pixel 1 ends the grey pair and pixel 2 starts the red sample. Rounding the chroma
            // width down to 3 / 2 = 1 would leave pixel 2 without its red.
            EXPECT_TRUE(near(picture.pixel(1, y), qRgb(128, 128, 128))) << "row " << y;
            EXPECT_TRUE(near(picture.pixel(2, y), qRgb(255, 0, 0))) << "row " << y;
        }
    }
}

TEST(VideoFramePictureTest, RgbFramesAreCopiedAndAnInvalidFrameGivesNoPicture)
{
    QVideoFrame frame(Format(QSize(3, 2), Format::Format_BGRA8888));
    ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // B, G, R, A in memory order.
            uchar* pixel = frame.bits(0) + y * frame.bytesPerLine(0) + 4 * x;
            // Green changes with the row and red with the column, so swapped channels or misplaced
            // rows show. Pixel (2, 1) holds B 7, G 101, R 80.
            const uchar bytes[4] = { 7, uchar(100 + y), uchar(40 * x), 0xFF };
            std::memcpy(pixel, bytes, 4);
        }
    }
    frame.unmap();
    const QImage picture = VideoFramePicture::of(frame);
    ASSERT_EQ(picture.size(), QSize(3, 2));
    EXPECT_TRUE(near(picture.pixel(2, 1), qRgb(80, 101, 7)));
    EXPECT_TRUE(near(picture.pixel(0, 0), qRgb(0, 100, 7)));

    // A default-constructed QVideoFrame is invalid, and the answer must be a null image.
    EXPECT_TRUE(VideoFramePicture::of(QVideoFrame()).isNull());
}

} // namespace
} // namespace plim::test
