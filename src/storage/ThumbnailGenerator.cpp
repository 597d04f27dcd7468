/*
 * Turns picture bytes or files into sizes, reduced images and JPEG thumbnails. thumbnail() and
 * thumbnailAtURL() differ in the device they open and then share encodeThumbnail(), which gets its
 * picture from reducedImage(), as downsampledImage() does. reducedImage() keeps a strict order:
 * configure the reader, check the stored size, ask for a smaller scale, and only then decode. A
 * step that fails ends the call with none.
 */
#include "storage/ThumbnailGenerator.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

// Formats that draw from instructions rather than store pixels.
bool isVectorFormat(const QByteArray& format)
{
    return format == "svg" || format == "svgz" || format == "pdf";
}

// A format missing from the table still gets an ImageInfo, with its type left empty.
std::optional<QString> typeIdentifierOf(const QByteArray& format)
{
    static const std::pair<const char*, const char*> table[] = {
        { "png", "public.png" },
        { "jpeg", "public.jpeg" },
        { "jpg", "public.jpeg" },
        { "gif", "com.compuserve.gif" },
        { "bmp", "com.microsoft.bmp" },
        { "tiff", "public.tiff" },
        { "tif", "public.tiff" },
        { "heic", "public.heic" },
        { "heif", "public.heif" },
        { "webp", "org.webmproject.webp" },
        { "ico", "com.microsoft.ico" },
    };
    for (const auto& [name, identifier] : table) {
        if (format == name) {
            return QString::fromLatin1(identifier);
        }
    }
    return std::nullopt;
}

// A reader that decides the format by the content alone and may not allocate past the limit.
void configure(QImageReader& reader)
{
    // A file's suffix is ignored, so a PNG named .jpg is read as a PNG.
    reader.setDecideFormatFromContent(true);
    reader.setAllocationLimit(ThumbnailGenerator::allocationLimitMegabytes);
    // The orientation is applied by read(); size() goes on reporting the stored width and height.
    reader.setAutoTransform(true);
}

// The stored size when the header is readable and the picture not too large to decode.
std::optional<QSize> checkedSize(QImageReader& reader)
{
    if (!reader.canRead() || isVectorFormat(reader.format())) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        return std::nullopt;
    }
    // Widened before multiplying: 70000 x 70000 is 4,900,000,000, which does not fit an int. The
    // limit itself passes, for example 16384 x 8192.
    if (qint64(size.width()) * qint64(size.height()) > ThumbnailGenerator::maximumPixelCount) {
        return std::nullopt;
    }
    return size;
}

// The size whose longer side is at most `maxPixelSize`, keeping the aspect ratio.
QSize boundedSize(QSize size, int maxPixelSize)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= maxPixelSize) {
        return size;
    }
    // With a limit of 256, 4000 x 3000 has the scale 0.064 and becomes 256 x 192. A strip of 10000
    // x 10 would round to 256 x 0, so the clamp lifts its short side to 1.
    const double scale = double(maxPixelSize) / double(longer);
    return QSize(std::clamp(int(std::lround(size.width() * scale)), 1, maxPixelSize),
        std::clamp(int(std::lround(size.height() * scale)), 1, maxPixelSize));
}

} // namespace

std::optional<ThumbnailGenerator::ImageInfo> ThumbnailGenerator::imageInfo(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QImageReader reader(&buffer);
    configure(reader);
    // No pixel limit applies here because nothing is decoded, so a picture too large for a
    // thumbnail can still report its size.
    if (!reader.canRead() || isVectorFormat(reader.format())) {
        return std::nullopt;
    }
    const QSize size = reader.size();
    if (!size.isValid()) {
        return std::nullopt;
    }
    return ImageInfo { size.width(), size.height(), typeIdentifierOf(reader.format()) };
}

std::optional<QImage> ThumbnailGenerator::reducedImage(QIODevice& device, int maxPixelSize)
{
    // A limit below 1 would give std::clamp in boundedSize() a lower bound above its upper one,
    // which is undefined behaviour.
    if (maxPixelSize < 1) {
        return std::nullopt;
    }
    QImageReader reader(&device);
    configure(reader);
    const std::optional<QSize> size = checkedSize(reader);
    if (!size) {
        return std::nullopt;
    }
    // This is the size before orientation. The limit is on the longer side, so a quarter turn
    // during read() swaps the sides and still keeps within it.
    const QSize target = boundedSize(*size, maxPixelSize);
    if (target != *size) {
        // Formats that can decode at a reduced scale (JPEG) then never hold the full picture.
        reader.setScaledSize(target);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    return image;
}

std::optional<ThumbnailGenerator::Thumbnail> ThumbnailGenerator::encodeThumbnail(
    QIODevice& device, int maxPixelSize, double quality)
{
    const std::optional<QImage> image = reducedImage(device, maxPixelSize);
    if (!image) {
        return std::nullopt;
    }
    QByteArray jpeg;
    QBuffer output(&jpeg);
    if (!output.open(QIODevice::WriteOnly)) {
        return std::nullopt;
    }
    QImageWriter writer(&output, "jpeg");
    // Rounded, not truncated: 0.29 * 100 is slightly below 29 in a double and would otherwise
    // become 28.
    writer.setQuality(std::clamp(int(std::lround(quality * 100)), 0, 100));
    if (!writer.write(*image)) {
        return std::nullopt;
    }
    // The size is that of the decoded image, after any turn: a stored 4000 x 3000 with a quarter
    // turn and a limit of 256 reports 192 x 256.
    return Thumbnail { jpeg, image->width(), image->height() };
}

std::optional<ThumbnailGenerator::Thumbnail> ThumbnailGenerator::thumbnail(
    const QByteArray& bytes, int maxPixelSize, double quality)
{
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return encodeThumbnail(buffer, maxPixelSize, quality);
}

std::optional<ThumbnailGenerator::Thumbnail> ThumbnailGenerator::thumbnailAtURL(
    const QString& filePath, int maxPixelSize, double quality)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return encodeThumbnail(file, maxPixelSize, quality);
}

std::optional<QImage> ThumbnailGenerator::downsampledImage(const QString& filePath, int maxPixelSize)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return reducedImage(file, maxPixelSize);
}

} // namespace plim
