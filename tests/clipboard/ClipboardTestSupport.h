#pragma once

#include "clipboard/ClipIngestor.h"
#include "clipboard/PasteboardMonitor.h"
#include "model/ClipKind.h"
#include "model/RawEnum.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure messages for the values of this test program.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace plim {

inline void PrintTo(ClipKind kind, std::ostream* out)
{
    *out << toRaw(kind).toStdString();
}

inline void PrintTo(PasteboardMonitor::SkipReason reason, std::ostream* out)
{
    *out << toRaw(reason).toStdString();
}

inline void PrintTo(const ClipIngestor::Outcome& outcome, std::ostream* out)
{
    if (outcome.kind == ClipIngestor::Outcome::Kind::stored) {
        *out << "stored(" << outcome.clipID << (outcome.isNew ? ", new)" : ", absorbed)");
    } else {
        *out << "skipped(" << outcome.reason.toStdString() << ')';
    }
}

} // namespace plim

namespace plim::test {

// A picture of `width` × `height` pixels in one colour, written in `format` ("png", "jpeg",
// "tiff"); fails the test when the format cannot be written here.
inline QByteArray pictureBytes(const char* format, int width = 8, int height = 6, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << "cannot write " << format << ": "
                                     << writer.errorString().toStdString();
    return bytes;
}

// Whether Qt here reads and writes TIFF (the image-formats plug-ins).
inline bool tiffAvailable()
{
    return QImageWriter::supportedImageFormats().contains("tiff");
}

// A PNG whose header claims `width` × `height` pixels, with no pixel data after it: what a
// hostile program could offer to make a reader allocate.
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    QByteArray png = pictureBytes("png", 1, 1);
    // The IHDR chunk starts at byte 8: length (4), "IHDR" (4), width (4), height (4), ...
    auto put = [&](int at, quint32 value) {
        png[at] = char(value >> 24);
        png[at + 1] = char(value >> 16);
        png[at + 2] = char(value >> 8);
        png[at + 3] = char(value);
    };
    put(16, width);
    put(20, height);
    return png.left(33); // signature and IHDR only (its CRC no longer matches)
}

} // namespace plim::test
