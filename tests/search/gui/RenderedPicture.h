#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QStringList>

namespace plim::test {

// A picture of known text, black DejaVu Sans on `background`, one line under the other, drawn
// as a screenshot of a document would show it. Needs a GUI application (fonts).
inline QImage renderedText(
    const QStringList& lines, QSize size, QColor background = Qt::white, int pixelSize = 40)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    const int margin = pixelSize;
    int baseline = margin + pixelSize;
    for (const QString& line : lines) {
        painter.drawText(QPoint(margin, baseline), line);
        baseline += pixelSize * 2;
    }
    return image;
}

inline QByteArray encoded(const QImage& image, const char* format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace plim::test
