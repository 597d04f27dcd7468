#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace plim {

// Decoding and encoding of pictures that came from other programs. Nothing is decoded blindly:
// the format is taken from the content and must be a raster format (a vector picture could name
// other files to draw), the size in the header is checked before any pixel is decoded (the
// history's pixel limit, ThumbnailGenerator::maximumPixelCount), and the decoder may not allocate
// past the history's allocation limit. No state; any thread; never throws.
class PictureCodec {
public:
    PictureCodec() = delete;

    // The picture, or none when the bytes are not a readable raster picture within the limits
    // (unknown, truncated, vector or too large) or, when `format` is given ("tiff", …), not a
    // picture of that format by their content.
    static std::optional<QImage> decode(const QByteArray& bytes, const QByteArray& format = {});

    // The picture written in `format` ("png", "tiff", …) with the writer's defaults; none when the
    // format is not available or writing fails.
    static std::optional<QByteArray> encode(const QImage& image, const char* format);
};

} // namespace plim
