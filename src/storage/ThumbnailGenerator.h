#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class QIODevice;

namespace plim {

// Picture operations of the history: the pixel size and type of picture bytes, JPEG thumbnails,
// and reduced pictures for display. No state; every operation may run on any thread, never
// throws, and gives nothing for anything that is not a readable picture.
//
// Pictures come from other applications, so nothing is decoded blindly: the size in the file's
// header is checked first (more than maximumPixelCount pixels is refused, whatever the file's
// byte size), and the decoder may not allocate more than allocationLimitMegabytes. Vector
// formats are not pictures here (they could name other files to draw).
class ThumbnailGenerator {
public:
    ThumbnailGenerator() = delete;

    static constexpr qint64 maximumPixelCount = qint64(1) << 27; // 128 Mi pixels
    static constexpr int allocationLimitMegabytes = 512; // one such picture at 4 bytes a pixel

    struct Thumbnail {
        QByteArray jpegData;
        int pixelWidth = 0; // of the encoded image
        int pixelHeight = 0;
        bool operator==(const Thumbnail&) const = default;
    };

    struct ImageInfo {
        int pixelWidth = 0; // as stored, before any orientation is applied
        int pixelHeight = 0;
        // The uniform type identifier of the format ("public.png", "public.jpeg", …), when known.
        std::optional<QString> typeIdentifier;
        bool operator==(const ImageInfo&) const = default;
    };

    // Reads only the header; nothing is decoded.
    static std::optional<ImageInfo> imageInfo(const QByteArray& bytes);

    // A JPEG of the whole picture (never a preview embedded in the file), oriented as the file
    // says, its longer side at most `maxPixelSize` (a smaller picture keeps its size), written at
    // `quality` (0 to 1).
    static std::optional<Thumbnail> thumbnail(const QByteArray& bytes, int maxPixelSize, double quality);
    static std::optional<Thumbnail> thumbnailAtURL(const QString& filePath, int maxPixelSize, double quality);

    // The same reduced picture, decoded and not encoded.
    static std::optional<QImage> downsampledImage(const QString& filePath, int maxPixelSize);

private:
    static std::optional<QImage> reducedImage(QIODevice& device, int maxPixelSize);
    static std::optional<Thumbnail> encodeThumbnail(QIODevice& device, int maxPixelSize, double quality);
};

} // namespace plim
