#pragma once
// Pictures of the screen that a person can open after a run. A desktop test that judges what a
// window or overlay shows saves the grab it judged, pass or fail, under the build's `review/`
// folder (or $PLIM_REVIEW_DIR), so that what the pixels were checked against can be looked at.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace plim::desktop {

inline QString reviewFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("PLIM_REVIEW_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(PLIM_REVIEW_DIR) : fromEnvironment;
}

// The screen the virtual X server keeps in its framebuffer file (XWD: a header of big-endian
// 32-bit fields, the window's name, a colour map, then the rows), as 32-bit RGB; null where the
// file is missing or holds another layout.
inline QImage readFramebuffer(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray data = file.readAll();
    if (data.size() < 100) {
        return {};
    }
    const auto field = [&data](int index) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData()) + 4 * index;
        return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 | bytes[3];
    };
    const std::uint32_t headerSize = field(0);
    const int width = int(field(4));
    const int height = int(field(5));
    const std::uint32_t byteOrder = field(7);
    const std::uint32_t bitsPerPixel = field(11);
    const std::uint32_t bytesPerLine = field(12);
    const std::uint32_t colours = field(19);
    const qsizetype start = qsizetype(headerSize) + qsizetype(colours) * 12;
    if (bitsPerPixel != 32 || byteOrder != 0 || width <= 0 || height <= 0
        || start + qsizetype(bytesPerLine) * height > data.size()) {
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Least significant byte first: each pixel is the 0x00RRGGBB word that RGB32 holds.
        std::memcpy(image.scanLine(y), data.constData() + start + qsizetype(bytesPerLine) * y, std::size_t(width) * 4);
    }
    return image;
}

// The whole screen as the X server shows it now: from its framebuffer where the virtual desktop
// keeps one ($VDESK_FRAMEBUFFER), since a GetImage of the root window shows shaped and translucent
// windows of another depth as black boxes that are not on the screen; else from that GetImage.
inline QImage grabScreen()
{
    if (QImage shown = readFramebuffer(qEnvironmentVariable("VDESK_FRAMEBUFFER")); !shown.isNull()) {
        return shown;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QImage() : screen->grabWindow(0).toImage();
}

// Saves `picture` as `<name>.png` in the review folder and says where on the test's output.
// Answers the file's path, or an empty string where it could not be written.
inline QString saveForReview(const QImage& picture, const QString& name)
{
    if (picture.isNull() || !QDir().mkpath(reviewFolder())) {
        return {};
    }
    const QString path = QDir(reviewFolder()).filePath(name + QStringLiteral(".png"));
    if (!picture.save(path, "PNG")) {
        return {};
    }
    std::fprintf(stderr, "review: %s\n", qPrintable(path));
    return path;
}

} // namespace plim::desktop
