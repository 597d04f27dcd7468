/*
 * Checks the preparation of a picture file for text recognition: refusing what cannot or should
 * not be decoded, shrinking what is too large, and flattening the rest to grey on white. Pure size
 * arithmetic is tested directly, while loading is tested on files written to a temporary folder.
 * Pictures of enormous size are faked by rewriting the size in a small PNG's header and
 * recomputing that header's checksum, so no test has to build one. The last test cancels a load
 * partway and compares how often the loader asked.
 */
#include "search/PictureForRecognition.h"

#include "search/TextRecognitionError.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

// The CRC-32 that PNG chunks carry.
quint32 pngCrc(const char* data, qsizetype length)
{
    // Starts with all bits set and is inverted at the end, as the PNG format requires. Bits are
    // taken lowest first, which is why the register shifts right.
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
        }
    }
    return ~crc;
}

// `png` with the width and height of its header replaced (and the header's CRC made good), so
// the file claims a size its data does not hold.
QByteArray claimingSize(QByteArray png, quint32 width, quint32 height)
{
    // The header chunk: length at 8, type at 12, width at 16, height at 20, its CRC at 29.
    for (int i = 0; i < 4; ++i) {
        // PNG stores numbers with the highest byte first, so 60000, which is 0xea60, is written as
        // 00 00 ea 60.
        png[16 + i] = char((width >> (24 - 8 * i)) & 0xff);
        png[20 + i] = char((height >> (24 - 8 * i)) & 0xff);
    }
    // The checksum covers the chunk's type and its 13 bytes of data, 17 bytes from offset 12, but
    // not the length before them. With a stale checksum the file could be refused as corrupt and
    // the size would never be judged.
    const quint32 crc = pngCrc(png.constData() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    }
    return png;
}

QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

TEST(PictureForRecognition, FittedSizeKeepsSmallPicturesAndShrinksLargeOnesWithinBothLimits)
{
    // 6000 × 4000 is over the pixel limit, so both sides shrink by the square root of 16,777,216 /
    // 24,000,000, about 0.836, and are rounded down to 5016 × 3344. 60000 × 100 has few pixels but
    // too long a side, so it is halved. 100000 × 1 would shrink to a height of 0, which is kept at
    // 1.
    const struct {
        QSize size;
        QSize expected;
    } cases[] = {
        { { 1, 1 }, { 1, 1 } },
        { { 5120, 2880 }, { 5120, 2880 } },
        { { 4096, 4096 }, { 4096, 4096 } },
        { { 8192, 8192 }, { 4096, 4096 } },
        { { 6000, 4000 }, { 5016, 3344 } },
        { { 60000, 100 }, { 30000, 50 } },
        { { 200, 100000 }, { 60, 30000 } },
        { { 100000, 1 }, { 30000, 1 } },
    };
    for (const auto& [size, expected] : cases) {
        const QSize fitted = PictureForRecognition::fittedSize(size);
        EXPECT_EQ(fitted, expected) << size.width() << "x" << size.height();
        EXPECT_LE(std::int64_t(fitted.width()) * fitted.height(), PictureForRecognition::maxPixelCount);
        EXPECT_LE(std::max(fitted.width(), fitted.height()), PictureForRecognition::maxSide);
    }
}

TEST(PictureForRecognition, TransparencyIsLaidOnWhite)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0)); // clear
    image.setPixel(1, 0, qRgba(0, 0, 0, 255)); // black
    image.setPixel(2, 0, qRgba(0, 0, 0, 128)); // half-transparent black
    const QImage grey = PictureForRecognition::greyOnWhite(image);
    ASSERT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey.constScanLine(0)[0], 255);
    EXPECT_EQ(grey.constScanLine(0)[1], 0);
    // An alpha of 128 lets 127 of 255 parts of the white through. One step either way is allowed
    // for rounding.
    EXPECT_NEAR(grey.constScanLine(0)[2], 127, 1);
}

// Gives each test its own folder, which is removed with everything in it when the test ends.
class PictureFiles : public ::testing::Test {
protected:
    // The file is closed, and its buffered bytes written, when this returns, so the path can be
    // loaded at once.
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        // An ASSERT macro would not compile here, because it returns without a value.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
};

TEST_F(PictureFiles, UnreadableFilesAreRefused)
{
    EXPECT_THROW(PictureForRecognition::load(m_dir.filePath(u"missing.png"_qs)), TextRecognitionError);
    // A directory exists but is no file to read, so it has to be refused like a missing one.
    EXPECT_THROW(PictureForRecognition::load(m_dir.path()), TextRecognitionError);
    EXPECT_THROW(
        PictureForRecognition::load(write(u"fake.png"_qs, "not a picture at all")), TextRecognitionError);
    EXPECT_THROW(PictureForRecognition::load(write(u"empty.png"_qs, {})), TextRecognitionError);
}

TEST_F(PictureFiles, HugePicturesAreScaledDownBeforeRecognition)
{
    // Both formats have to arrive at the same size and pixel format, whichever decoder reads them.
    for (const char* format : { "PNG", "JPEG" }) {
        QImage huge(6000, 4000, QImage::Format_RGB32);
        huge.fill(Qt::white);
        const QString path = m_dir.filePath(QStringLiteral("huge.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(huge.save(path, format));
        const QImage loaded = PictureForRecognition::load(path);
        EXPECT_EQ(loaded.size(), QSize(5016, 3344)) << format;
        EXPECT_EQ(loaded.format(), QImage::Format_Grayscale8);
    }
}

TEST_F(PictureFiles, PicturesTooLargeToDecodeAreRefused)
{
    // A 40,000 by 40,000 picture claims 6.4 GB once decoded; its header alone is read.
    QImage stripe(40000, 1, QImage::Format_Grayscale8);
    // The row already has its full width of 40,000, so just the height in the header needs
    // changing.
    stripe.fill(255);
    const QString path = m_dir.filePath(u"tall.png"_qs);
    ASSERT_TRUE(stripe.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The header chunk: length at 8, type at 12, width at 16, height at 20, its CRC at 29.
    bytes[20] = 0;
    bytes[21] = 0;
    // Together with the two zero bytes before it this is 0x00009c40, which is 40,000.
    bytes[22] = char(0x9c);
    bytes[23] = char(0x40);
    const quint32 crc = pngCrc(bytes.constData() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    }
    // Written under a new name, since `file` still has the first one open.
    EXPECT_THROW(PictureForRecognition::load(write(u"claims-huge.png"_qs, bytes)), TextRecognitionError);
}

TEST(PictureForRecognition, TheDecodeLimitCountsPixelsWithoutOverflow)
{
    // 2000 × 33554 is 67,108,000, just below the limit of 67,108,864. The product of 2^40 and 2^40
    // is 2^80, which does not fit in 64 bits, so plain multiplication could not give the right
    // answer. A side of zero or less is never over the limit.
    const struct {
        std::int64_t width;
        std::int64_t height;
        bool over;
    } cases[] = {
        { 8192, 8192, false },
        { 8193, 8192, true },
        { 2000, 33554, false },
        { 60000, 60000, true },
        { std::int64_t(1) << 40, std::int64_t(1) << 40, true },
        { 0, 60000, false },
        { -5, 60000, false },
    };
    for (const auto& [width, height, over] : cases) {
        EXPECT_EQ(PictureForRecognition::isOverDecodeLimit(width, height), over) << width << "x" << height;
    }
}

TEST_F(PictureFiles, APictureClaimingMorePixelsThanTheLimitIsRefusedBeforeDecoding)
{
    // One bit a pixel: 60,000 by 60,000 decodes into 450 MB, under the allocation limit, and
    // took the decoder and the recognizer most of a minute.
    QImage mono(16, 1, QImage::Format_Mono);
    mono.fill(1);
    const QString path = write(u"claims-60000.png"_qs, claimingSize(pngOf(mono), 60000, 60000));
    try {
        PictureForRecognition::load(path);
        FAIL() << "loaded";
    } catch (const TextRecognitionError& error) {
        // The file holds data for 16 × 1 pixels, so a failed decode could throw the same type of
        // error. The message shows that the size was the reason.
        EXPECT_TRUE(error.message().startsWith(u"the picture has 60000 × 60000 pixels"_qs))
            << error.message().toStdString();
    }
}

TEST_F(PictureFiles, ACancelledLoadStopsReadingTheFile)
{
    // Noise compresses badly, so the decoder reads the file in many pieces.
    QImage noise(1500, 1500, QImage::Format_RGB32);
    // A fixed seed gives the same noise, and so the same file, on every run.
    quint32 seed = 12345;
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Forces the top byte to full, so that the pixel is opaque whatever the generator
            // gave.
            line[x] = seed | 0xff000000u;
        }
    }
    const QString path = write(u"noise.png"_qs, pngOf(noise));

    int asked = 0;
    // The first question is answered with no and the second with yes, so the load gets under way
    // before it is cancelled.
    const auto cancelAfterFirstRead = [&asked] { return ++asked > 1; };
    try {
        PictureForRecognition::load(path, cancelAfterFirstRead);
        FAIL() << "loaded";
    } catch (const TextRecognitionError& error) {
        EXPECT_EQ(error.message(), u"the recognition was cancelled"_qs);
    }
    // Cancelled in the middle of the decode: the reads stopped long before the file's end.
    EXPECT_GE(asked, 2);
    // A low bound on the questions shows that the loader stopped soon after the yes and did not go
    // on asking to the end.
    EXPECT_LT(asked, 10);

    // Counts the questions of a complete load, to compare with the cancelled one.
    int neverAsked = 0;
    const QImage loaded = PictureForRecognition::load(path, [&neverAsked] {
        ++neverAsked;
        return false;
    });
    EXPECT_EQ(loaded.size(), QSize(1500, 1500));
    // More questions than in the cancelled load: the callback is consulted throughout the reading,
    // and a steady no leaves the picture whole.
    EXPECT_GT(neverAsked, asked);
}

} // namespace
} // namespace plim
