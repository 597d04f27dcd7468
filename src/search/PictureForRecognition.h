#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace plim {

// Decodes a stored picture into what the recognizer reads: 8-bit grey, transparent parts laid on
// white (text drawn on a transparent background would otherwise vanish into black), and scaled
// down, keeping its proportions, when it is larger than the recognizer handles in good time.
class PictureForRecognition {
public:
    PictureForRecognition() = delete;

    // The most pixels handed to the recognizer (a 5K screen fits).
    static constexpr std::int64_t maxPixelCount = 4096LL * 4096LL;
    // The longest side handed to the recognizer, below its 32,767-pixel coordinate limit.
    static constexpr int maxSide = 30000;
    // The most memory one decode may take, in megabytes; a larger picture is refused rather
    // than decoded.
    static constexpr int allocationLimitMegabytes = 512;
    // The most pixels a picture may have to be decoded at all (an 8K screen twice over, or a
    // page 2,000 pixels wide and 33,000 long). The decode of a larger one costs more than its
    // text is worth; a small file may claim billions of pixels, and a one-bit picture of that
    // size slips under the allocation limit.
    static constexpr std::int64_t maxDecodedPixelCount = 8192LL * 8192LL;

    // True when a picture of `width` × `height` pixels is over maxDecodedPixelCount.
    static bool isOverDecodeLimit(std::int64_t width, std::int64_t height);

    // Throws TextRecognitionError when the file cannot be read, is not a picture, claims more
    // pixels than maxDecodedPixelCount (found from its header, before anything is decoded) or
    // is too large to decode. `isCancelled`, when given, is asked as the file is read and
    // between the steps; once it answers true the work stops and throws. Never returns a null
    // image.
    static QImage load(const QString& filePath, const std::function<bool()>& isCancelled = {});

    // `size` scaled down to fit maxPixelCount and maxSide, each side at least 1; unchanged
    // when it fits.
    static QSize fittedSize(QSize size);

    // 8-bit grey, each pixel laid on white by its opacity.
    static QImage greyOnWhite(const QImage& image);
};

} // namespace plim
