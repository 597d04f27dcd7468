#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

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

    // Throws TextRecognitionError when the file cannot be read, is not a picture or is too
    // large to decode. Never returns a null image.
    static QImage load(const QString& filePath);

    // `size` scaled down to fit maxPixelCount and maxSide, each side at least 1; unchanged
    // when it fits.
    static QSize fittedSize(QSize size);

    // 8-bit grey, each pixel laid on white by its opacity.
    static QImage greyOnWhite(const QImage& image);
};

} // namespace plim
