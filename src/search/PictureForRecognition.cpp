#include "search/PictureForRecognition.h"

#include "search/TextRecognitionError.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// The picture file as the decoder reads it. Once the work is cancelled it gives nothing more,
// so a long decode ends at its next read instead of running to its end.
class CancellableFile final : public QFile {
public:
    CancellableFile(const QString& path, const std::function<bool()>& isCancelled)
        : QFile(path)
        , m_isCancelled(isCancelled)
    {
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (m_isCancelled && m_isCancelled()) {
            return -1;
        }
        return QFile::readData(data, maxSize);
    }

private:
    const std::function<bool()>& m_isCancelled;
};

void stopIfCancelled(const std::function<bool()>& isCancelled)
{
    if (isCancelled && isCancelled()) {
        throw TextRecognitionError(QStringLiteral("the recognition was cancelled"));
    }
}

} // namespace

bool PictureForRecognition::isOverDecodeLimit(std::int64_t width, std::int64_t height)
{
    // Compared by division: the product of two claimed sides may not fit in 64 bits.
    return width > 0 && height > 0 && width > maxDecodedPixelCount / height;
}

QImage PictureForRecognition::load(const QString& filePath, const std::function<bool()>& isCancelled)
{
    const QFileInfo info(filePath);
    if (!info.isFile()) {
        throw TextRecognitionError(QStringLiteral("no picture file at the stored path"));
    }
    CancellableFile file(filePath, isCancelled);
    if (!file.open(QIODevice::ReadOnly)) {
        throw TextRecognitionError(
            QStringLiteral("the picture file could not be read: ") + file.errorString());
    }
    QImageReader reader(&file);
    reader.setAllocationLimit(allocationLimitMegabytes);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isOverDecodeLimit(size.width(), size.height())) {
        throw TextRecognitionError(
            QStringLiteral("the picture has %1 × %2 pixels, more than the %3 recognition decodes")
                .arg(size.width())
                .arg(size.height())
                .arg(maxDecodedPixelCount));
    }
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const QSize fitted = fittedSize(size);
        // Readers that can decode at a reduced size (JPEG) then never hold the full picture.
        if (fitted != size && reader.supportsOption(QImageIOHandler::ScaledSize)) {
            reader.setScaledSize(fitted);
        }
    }
    QImage image = reader.read();
    stopIfCancelled(isCancelled);
    if (image.isNull()) {
        throw TextRecognitionError(
            QStringLiteral("the picture could not be decoded: ") + reader.errorString());
    }
    // Grey first: scaling one byte a pixel is cheaper than four.
    QImage grey = greyOnWhite(image);
    image = QImage();
    stopIfCancelled(isCancelled);
    const QSize fitted = fittedSize(grey.size());
    if (fitted != grey.size()) {
        grey = grey.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return grey;
}

QSize PictureForRecognition::fittedSize(QSize size)
{
    const double width = std::max(size.width(), 1);
    const double height = std::max(size.height(), 1);
    double scale = 1.0;
    if (width * height > double(maxPixelCount)) {
        scale = std::sqrt(double(maxPixelCount) / (width * height));
    }
    scale = std::min(scale, double(maxSide) / std::max(width, height));
    if (scale >= 1.0) {
        return QSize(int(width), int(height));
    }
    // Rounding down keeps the result within both limits.
    return QSize(std::max(1, int(std::floor(width * scale))), std::max(1, int(std::floor(height * scale))));
}

QImage PictureForRecognition::greyOnWhite(const QImage& image)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage grey(source.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = grey.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // Premultiplied colour plus the white that shows through the transparent part.
            const int white = 255 - qAlpha(in[x]);
            out[x] = uchar(qGray(qRed(in[x]) + white, qGreen(in[x]) + white, qBlue(in[x]) + white));
        }
    }
    return grey;
}

} // namespace plim
