#include "app/onboarding/VideoFramePicture.h"

#include <QVideoFrame>
#include <QVideoFrameFormat>

#include <algorithm>
#include <cstdint>
#include <optional>

namespace plim {

namespace {

// Fixed-point (16 fractional bits) factors of one YCbCr → RGB conversion.
struct YuvMatrix {
    int yOffset; // 16 for video range, 0 for full range
    int y; // luma scale
    int rFromV;
    int gFromU;
    int gFromV;
    int bFromU;
};

constexpr int fixed(double value)
{
    return int(value * 65536.0 + (value < 0 ? -0.5 : 0.5));
}

YuvMatrix matrixFor(const QVideoFrameFormat& format)
{
    QVideoFrameFormat::ColorSpace space = format.colorSpace();
    if (space == QVideoFrameFormat::ColorSpace_Undefined) {
        space = format.frameHeight() < 720 ? QVideoFrameFormat::ColorSpace_BT601 : QVideoFrameFormat::ColorSpace_BT709;
    }
    const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
    // Kr and Kb of each matrix; the rest follows from them.
    double kr = 0.299;
    double kb = 0.114;
    if (space == QVideoFrameFormat::ColorSpace_BT709) {
        kr = 0.2126;
        kb = 0.0722;
    } else if (space == QVideoFrameFormat::ColorSpace_BT2020) {
        kr = 0.2627;
        kb = 0.0593;
    }
    const double kg = 1 - kr - kb;
    const double yScale = full ? 1.0 : 255.0 / 219.0;
    const double cScale = full ? 1.0 : 255.0 / 224.0;
    return YuvMatrix {
        full ? 0 : 16,
        fixed(yScale),
        fixed(2 * (1 - kr) * cScale),
        fixed(-2 * (1 - kb) * kb / kg * cScale),
        fixed(-2 * (1 - kr) * kr / kg * cScale),
        fixed(2 * (1 - kb) * cScale),
    };
}

inline int clampByte(int value)
{
    return std::clamp(value >> 16, 0, 255);
}

// One row of pixels from a luma row and the chroma samples beside it: `u` and `v` step by `Step`
// bytes for every two pixels (1 for planar rows, 2 for interleaved pairs). The chroma terms are
// worked out once for the two pixels that share them; an odd last pixel has a sample of its own.
template <int Step>
void convertRow(const YuvMatrix& m, const uchar* luma, const uchar* u, const uchar* v, int width, QRgb* out)
{
    const auto pixel = [&m](uchar lumaValue, int red, int green, int blue) {
        const int y = (int(lumaValue) - m.yOffset) * m.y + (1 << 15);
        return qRgb(clampByte(y + red), clampByte(y + green), clampByte(y + blue));
    };
    int x = 0;
    int chroma = 0;
    for (; x + 1 < width; x += 2, chroma += Step) {
        const int cb = int(u[chroma]) - 128;
        const int cr = int(v[chroma]) - 128;
        const int red = m.rFromV * cr;
        const int green = m.gFromU * cb + m.gFromV * cr;
        const int blue = m.bFromU * cb;
        out[x] = pixel(luma[x], red, green, blue);
        out[x + 1] = pixel(luma[x + 1], red, green, blue);
    }
    if (x < width) {
        const int cb = int(u[chroma]) - 128;
        const int cr = int(v[chroma]) - 128;
        out[x] = pixel(luma[x], m.rFromV * cr, m.gFromU * cb + m.gFromV * cr, m.bFromU * cb);
    }
}

// The planes of a YUV layout this file converts: which plane holds U and V, where in it, how
// far apart the samples of one row are, and whether chroma rows are shared by two luma rows.
struct ChromaLayout {
    int uPlane;
    int vPlane;
    int uOffset;
    int vOffset;
    int step;
    bool halfHeight;
};

std::optional<ChromaLayout> layoutOf(QVideoFrameFormat::PixelFormat format)
{
    switch (format) {
    case QVideoFrameFormat::Format_YUV420P:
        return ChromaLayout { 1, 2, 0, 0, 1, true };
    case QVideoFrameFormat::Format_YV12:
        return ChromaLayout { 2, 1, 0, 0, 1, true };
    case QVideoFrameFormat::Format_YUV422P:
        return ChromaLayout { 1, 2, 0, 0, 1, false };
    case QVideoFrameFormat::Format_NV12:
        return ChromaLayout { 1, 1, 0, 1, 2, true };
    case QVideoFrameFormat::Format_NV21:
        return ChromaLayout { 1, 1, 1, 0, 2, true };
    default:
        return std::nullopt;
    }
}

} // namespace

QImage VideoFramePicture::of(const QVideoFrame& source)
{
    if (!source.isValid()) {
        return {};
    }
    const QVideoFrameFormat::PixelFormat format = source.pixelFormat();
    const std::optional<ChromaLayout> layout = layoutOf(format);
    const QImage::Format rgbFormat = QVideoFrameFormat::imageFormatFromPixelFormat(format);
    if (!layout && rgbFormat == QImage::Format_Invalid) {
        return source.toImage();
    }
    QVideoFrame frame(source); // shares the buffer; mapping needs a non-const frame
    if (!frame.map(QVideoFrame::ReadOnly)) {
        return {};
    }
    const int width = frame.width();
    const int height = frame.height();
    QImage picture;
    if (!layout) {
        // Copied out of the mapped buffer, which is let go below.
        picture = QImage(frame.bits(0), width, height, frame.bytesPerLine(0), rgbFormat).copy();
    } else {
        picture = QImage(width, height, QImage::Format_RGB32);
        const YuvMatrix matrix = matrixFor(frame.surfaceFormat());
        for (int y = 0; y < height; ++y) {
            const int chromaRow = layout->halfHeight ? y >> 1 : y;
            const uchar* luma = frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0);
            const uchar* u = frame.bits(layout->uPlane) + qsizetype(chromaRow) * frame.bytesPerLine(layout->uPlane)
                + layout->uOffset;
            const uchar* v = frame.bits(layout->vPlane) + qsizetype(chromaRow) * frame.bytesPerLine(layout->vPlane)
                + layout->vOffset;
            QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
            if (layout->step == 1) {
                convertRow<1>(matrix, luma, u, v, width, out);
            } else {
                convertRow<2>(matrix, luma, u, v, width, out);
            }
        }
    }
    frame.unmap();
    return picture;
}

} // namespace plim
