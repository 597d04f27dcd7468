#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace plim {

// The interface names its symbols by the design's symbol names ("doc.text", "photo", "link",
// "folder", …). Every one of them is drawn from one set of one-colour pictures that travels inside
// the program (resources/symbols, GNOME's symbolic icons), so a bare desktop without an icon theme
// shows the same symbols as a full one. The table in SymbolImage.cpp is the only place a symbol
// name meets a picture.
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
    // Every symbol name the table knows, in the table's order.
    static std::vector<QString> symbolNames();
};

} // namespace plim
