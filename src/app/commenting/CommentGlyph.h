#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace plim {

// The small one-colour symbols of the comments panel and the session bar, taken from the program's
// symbol set (SymbolImage) in the colour of their state (accent, ink, danger). Main thread.
class CommentGlyph {
public:
    CommentGlyph() = delete;

    // Draws `symbol` centred in `box` (its smaller side is the symbol's size) in `color`.
    static void paint(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color);
};

} // namespace plim
