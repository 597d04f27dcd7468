/*
 * Checks that pictures, given as bytes or as files, become JPEG thumbnails bounded on the longer
 * side, and that unusable input gives an empty result. Test pictures are made in memory: gradient
 * draws one, encoded writes it in a chosen format, and jpegTurnedAQuarter and pngClaiming patch
 * the encoded bytes to state an orientation or a false size. The tests share no state, so their
 * order does not matter.
 */
#include "StorageTestSupport.h"

#include "storage/ThumbnailGenerator.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace plim {
namespace {

QImage gradient(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red grows with x and green with y, while the xor in blue changes from pixel to
            // pixel, so a JPEG encoder has fine detail to drop at low quality.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x ^ y) & 0xff));
        }
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

QSize decodedSize(const QByteArray& jpeg)
{
    QImage image;
    // Bytes that do not decode give an invalid QSize, which equals no expected size, so the
    // caller's comparison fails.
    return image.loadFromData(jpeg, "JPEG") ? image.size() : QSize();
}

// A JPEG whose Exif data says: turn a quarter clockwise to show (orientation 6).
QByteArray jpegTurnedAQuarter(const QImage& stored)
{
    // The explicit length keeps the embedded zero bytes, at which a plain C string would end. The
    // literal is split before "Exif" because E is a hex digit and would otherwise be read as part
    // of the \x22 escape.
    const QByteArray exif("\xFF\xE1\x00\x22"
                          "Exif\x00\x00"
                          "MM\x00\x2A\x00\x00\x00\x08"
                          "\x00\x01"
                          "\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00"
                          "\x00\x00\x00\x00",
        36);
    QByteArray bytes = encoded(stored, "JPEG");
    bytes.insert(2, exif); // right after the start-of-image marker
    return bytes;
}

bool isJpeg(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArray("\xFF\xD8\xFF", 3));
}

// The checksum of PNG chunks (CRC-32, as in zlib).
quint32 crc32Of(const char* data, int size)
{
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            // The bracket is all ones when the low bit is set and zero otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return crc ^ 0xFFFFFFFFu;
}

// A real PNG whose header claims another size, as a decompression bomb does.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray png = encoded(gradient(4, 4), "PNG");
    // Signature (8), then the IHDR chunk: length (4), type (4), width, height, …, CRC over type + data.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    // The checksum must match the changed size, or a reader could refuse the file as corrupt
    // before looking at its dimensions. It covers 4 type bytes and 13 data bytes from offset 12,
    // so it is stored at 12 + 17 = 29.
    const quint32 crc = crc32Of(png.constData() + 12, 17);
    qToBigEndian(crc, png.data() + 29);
    return png;
}

TEST(ThumbnailGeneratorTest, ThumbnailsAreJpegsBoundedOnTheLongerSideWhateverTheInput)
{
    struct Case {
        const char* format;
        QSize size;
        QSize expected;
        std::optional<QString> typeIdentifier;
    };
    // The shorter side scales with the longer and is rounded: 300 x 900 gives 300 * 320 / 900 =
    // 106.7, so 107, and 1000 x 10 gives 3.2, so 3.
    const Case cases[] = {
        { "PNG", QSize(800, 400), QSize(320, 160), u"public.png"_qs },
        { "JPEG", QSize(300, 900), QSize(107, 320), u"public.jpeg"_qs },
        { "BMP", QSize(640, 640), QSize(320, 320), u"com.microsoft.bmp"_qs },
        { "PPM", QSize(1000, 10), QSize(320, 3), std::nullopt }, // no type identifier known
        { "PNG", QSize(100, 50), QSize(100, 50), u"public.png"_qs }, // smaller pictures keep their size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QByteArray bytes = encoded(gradient(c.size.width(), c.size.height()), c.format);
        const auto info = ThumbnailGenerator::imageInfo(bytes);
        ASSERT_TRUE(info);
        // The outer parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ(
            *info, (ThumbnailGenerator::ImageInfo { c.size.width(), c.size.height(), c.typeIdentifier }));

        const auto thumbnail = ThumbnailGenerator::thumbnail(bytes, 320, 0.8);
        ASSERT_TRUE(thumbnail);
        EXPECT_TRUE(isJpeg(thumbnail->jpegData));
        EXPECT_EQ(QSize(thumbnail->pixelWidth, thumbnail->pixelHeight), c.expected);
        // The reported size could differ from the encoded picture, so the JPEG itself is decoded
        // and measured too.
        EXPECT_EQ(decodedSize(thumbnail->jpegData), c.expected);
    }
}

TEST(ThumbnailGeneratorTest, TheQualityReachesTheEncoder)
{
    const QByteArray bytes = encoded(gradient(600, 600), "PNG");
    const auto rough = ThumbnailGenerator::thumbnail(bytes, 320, 0.1);
    const auto fine = ThumbnailGenerator::thumbnail(bytes, 320, 0.95);
    ASSERT_TRUE(rough && fine);
    // Both thumbnails have the same pixels, so only the quality can explain a size more than twice
    // as large.
    EXPECT_LT(rough->jpegData.size() * 2, fine->jpegData.size());
}

TEST(ThumbnailGeneratorTest, TheFilesOrientationIsApplied)
{
    // Stored 400 wide and 100 high, shown turned a quarter: 100 wide and 400 high.
    const QByteArray bytes = jpegTurnedAQuarter(gradient(400, 100));
    EXPECT_EQ(ThumbnailGenerator::imageInfo(bytes)->pixelWidth, 400);
    const auto thumbnail = ThumbnailGenerator::thumbnail(bytes, 200, 0.8);
    ASSERT_TRUE(thumbnail);
    // The turn makes the height the longer side: 100 x 400 bounded to 200 gives 50 x 200. Without
    // it the result would be 200 x 50.
    EXPECT_EQ(QSize(thumbnail->pixelWidth, thumbnail->pixelHeight), QSize(50, 200));
}

TEST(ThumbnailGeneratorTest, WhatIsNotAPictureGivesNothing)
{
    const QByteArray notPictures[] = { QByteArray(), QByteArray("just some text, not a picture"),
        QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
                   "height=\"10\"/></svg>"),
        encoded(gradient(10, 10), "PNG").left(30) }; // cut short after its header
    for (const QByteArray& bytes : notPictures) {
        EXPECT_FALSE(ThumbnailGenerator::thumbnail(bytes, 320, 0.8)) << bytes.left(20).toStdString();
    }
    // The cut PNG is left out: its 30 bytes still hold the width and height, at offsets 16 to 23,
    // so it may be measurable though it cannot be decoded.
    for (const QByteArray& bytes : { notPictures[0], notPictures[1], notPictures[2] }) {
        EXPECT_FALSE(ThumbnailGenerator::imageInfo(bytes)) << bytes.left(20).toStdString();
    }
    // A bound of zero gives nothing even for a sound picture.
    EXPECT_FALSE(ThumbnailGenerator::thumbnail(encoded(gradient(10, 10), "PNG"), 0, 0.8));
}

TEST(ThumbnailGeneratorTest, ADecompressionBombIsMeasuredButNeverDecoded)
{
    // At four bytes a pixel, 60000 x 60000 would take 14.4 GB once decoded.
    const QByteArray bomb = pngClaiming(60000, 60000);
    const auto info = ThumbnailGenerator::imageInfo(bomb);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->pixelWidth, 60000);
    EXPECT_FALSE(ThumbnailGenerator::thumbnail(bomb, 320, 0.8));

    QTemporaryDir dir;
    const QString path = dir.filePath(u"bomb.png"_qs);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bomb);
    // Closing flushes the buffered bytes, so the generator, which opens the path itself, sees the
    // whole file.
    file.close();
    EXPECT_FALSE(ThumbnailGenerator::downsampledImage(path, 320));
    EXPECT_FALSE(ThumbnailGenerator::thumbnailAtURL(path, 320, 0.8));
}

TEST(ThumbnailGeneratorTest, FilesAreReadByPath)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(u"picture.dat"_qs); // the name says nothing of the format
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(encoded(gradient(500, 250), "PNG"));
    file.close();

    const auto thumbnail = ThumbnailGenerator::thumbnailAtURL(picture, 100, 0.8);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(QSize(thumbnail->pixelWidth, thumbnail->pixelHeight), QSize(100, 50));
    const auto image = ThumbnailGenerator::downsampledImage(picture, 50);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(50, 25));

    const QString text = dir.filePath(u"notes.png"_qs);
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    // Text under a picture's name, a missing file and a folder must each give an empty result.
    for (const QString& path : { text, dir.filePath(u"missing.png"_qs), dir.path() }) {
        EXPECT_FALSE(ThumbnailGenerator::thumbnailAtURL(path, 100, 0.8)) << path.toStdString();
        EXPECT_FALSE(ThumbnailGenerator::downsampledImage(path, 100)) << path.toStdString();
    }
}

} // namespace
} // namespace plim
