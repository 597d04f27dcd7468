#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace plim {

// The small line symbols of the comments panel and the session bar, drawn as vectors in one
// colour so they take the tint of their state (accent, ink, danger) and stay sharp at any scale.
// The desktop's icon theme has no one-colour pictures for most of them ("scope", "stop.circle",
// "text.bubble"), so they are drawn here from the design's symbol names. A name not known here
// falls back to the icon theme's picture tinted with the colour, else a dot. Main thread.
class CommentGlyph {
public:
    CommentGlyph() = delete;

    // Whether `symbol` is drawn here rather than taken from the icon theme.
    static bool isDrawn(const QString& symbol);
    // Draws `symbol` centred in `box` (its side is the symbol's point size) in `color`.
    static void paint(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color);
};

} // namespace plim
