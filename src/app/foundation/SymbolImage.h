#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <vector>

class QPainter;

namespace plim {

// The interface names its symbols by the design's symbol names ("doc.text", "photo", "link",
// "folder", …). Every one of them is drawn from one set of one-colour pictures that travels inside
// the program (resources/symbols, GNOME's symbolic icons), so a bare desktop without an icon theme
// shows the same symbols as a full one. The table in SymbolImage.cpp is the only place a symbol
// name meets a picture.
//
// A picture is rendered from its SVG once for each size, colour and screen scale it is drawn at
// and kept (a few hundred kilobytes at most, the least recently drawn let go first), so a view
// repainted at every key or frame pays a copy, not a render. Any thread.
class SymbolImage {
public:
    SymbolImage() = delete;

    // The picture's resource path (":/symbols/…svg"); empty when the set has no picture for it.
    static QString resourcePath(const QString& symbolName);
    // The picture in the set's own grey; a null icon for a name the set does not know.
    static QIcon icon(const QString& symbolName);
    // The picture in one colour at any size; a null icon for a name the set does not know.
    static QIcon icon(const QString& symbolName, const QColor& color);
    // Draws the picture in `color`, a square of side `size` centred in `rect`; nothing for a name
    // the set does not know.
    static void paint(QPainter& painter, const QRectF& rect, const QString& symbolName, double size, const QColor& color);
    // The picture in `color`, `pixels` large, carrying `devicePixelRatio`; rendered once and kept.
    // A null image for a name the set does not know or an empty size.
    static QImage image(const QString& symbolName, const QSize& pixels, const QColor& color, qreal devicePixelRatio = 1.0);
    // Every symbol name the table knows, in the table's order.
    static std::vector<QString> symbolNames();
};

} // namespace plim
