#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace plim {

// A symbol of the design's set drawn in one colour, centred in a rectangle at a side of `size`:
// the icon theme's icon, recoloured, so glyphs follow the popover's tones in both looks. Draws
// nothing where the theme has no such icon.
class PopoverSymbol {
public:
    PopoverSymbol() = delete;

    static void paint(QPainter& painter, const QRectF& rect, const QString& symbol, double size, const QColor& color);
};

} // namespace plim
