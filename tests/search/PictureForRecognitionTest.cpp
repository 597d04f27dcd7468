#include "search/PictureForRecognition.h"

#include "search/TextRecognitionError.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace plim {
namespace {

// The CRC-32 that PNG chunks carry.
quint32 pngCrc(const char* data, qsizetype length)
{
    quint32 crc = 0xffffffffu;
    for (qsizetype i = 0; i < length; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
        }
    }
    return ~crc;
}

TEST(PictureForRecognition, FittedSizeKeepsSmallPicturesAndShrinksLargeOnesWithinBothLimits)
{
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
    EXPECT_NEAR(grey.constScanLine(0)[2], 127, 1);
}

class PictureFiles : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }
    QTemporaryDir m_dir;
};

TEST_F(PictureFiles, UnreadableFilesAreRefused)
{
    EXPECT_THROW(PictureForRecognition::load(m_dir.filePath(u"missing.png"_qs)), TextRecognitionError);
    EXPECT_THROW(PictureForRecognition::load(m_dir.path()), TextRecognitionError);
    EXPECT_THROW(
        PictureForRecognition::load(write(u"fake.png"_qs, "not a picture at all")), TextRecognitionError);
    EXPECT_THROW(PictureForRecognition::load(write(u"empty.png"_qs, {})), TextRecognitionError);
}

TEST_F(PictureFiles, HugePicturesAreScaledDownBeforeRecognition)
{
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
    stripe.fill(255);
    const QString path = m_dir.filePath(u"tall.png"_qs);
    ASSERT_TRUE(stripe.save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The header chunk: length at 8, type at 12, width at 16, height at 20, its CRC at 29.
    bytes[20] = 0;
    bytes[21] = 0;
    bytes[22] = char(0x9c);
    bytes[23] = char(0x40);
    const quint32 crc = pngCrc(bytes.constData() + 12, 17);
    for (int i = 0; i < 4; ++i) {
        bytes[29 + i] = char((crc >> (24 - 8 * i)) & 0xff);
    }
    EXPECT_THROW(PictureForRecognition::load(write(u"claims-huge.png"_qs, bytes)), TextRecognitionError);
}

} // namespace
} // namespace plim
