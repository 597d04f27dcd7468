/*
 * Draws a symbol as a square as wide as the box's smaller side, leaving the drawing itself to
 * SymbolImage.
 */
#include "app/commenting/CommentGlyph.h"

#include "app/foundation/SymbolImage.h"

#include <QPainter>

#include <algorithm>

namespace plim {

void CommentGlyph::paint(QPainter& painter, const QString& symbol, const QRectF& box, const QColor& color)
{
    SymbolImage::paint(painter, box, symbol, std::min(box.width(), box.height()), color);
}

} // namespace plim
