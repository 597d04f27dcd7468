/*
 * Turns picture bytes into a QImage and back through Qt's image readers and writers, entirely in
 * memory. Decoding passes a chain of gates from cheap to costly: non-empty bytes, detected format,
 * size from the header, then the pixels. Failure at a gate gives an empty optional.
 */
#include "clipboard/PictureCodec.h"

#include "storage/ThumbnailGenerator.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace plim {

namespace {

bool isRasterFormat(const QByteArray& format)
{
    static const QByteArray formats[] = { "png", "jpeg", "jpg", "tiff", "tif", "gif", "bmp", "webp", "heic",
        "heif", "ico", "ppm", "pgm", "pbm", "tga", "wbmp" };
    for (const QByteArray& known : formats) {
        if (format == known) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QImage> PictureCodec::decode(const QByteArray& bytes, const QByteArray& format)
{
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(ThumbnailGenerator::allocationLimitMegabytes);
    // The reported name is compared exactly, so a caller must pass it in lower case: "TIFF" would
    // never match.
    if (!reader.canRead() || !isRasterFormat(reader.format())
        || (!format.isEmpty() && reader.format() != format)) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    // Widened before multiplying: 65536 by 65536 is 4294967296, which does not fit in an int. A
    // picture whose size the reader cannot tell is refused here too.
    if (!size.isValid() || size.isEmpty()
        || qint64(size.width()) * qint64(size.height()) > ThumbnailGenerator::maximumPixelCount) {
        return std::nullopt;
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<QByteArray> PictureCodec::encode(const QImage& image, const char* format)
{
    if (image.isNull()) {
        return std::nullopt;
    }
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    QImageWriter writer(&buffer, format);
    if (!writer.write(image)) {
        return std::nullopt;
    }
    return out;
}

} // namespace plim
