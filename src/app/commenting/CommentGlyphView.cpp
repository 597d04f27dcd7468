/*
 * A fixed-size widget that paints one symbol, working out its colour anew at each paint.
 */
#include "app/commenting/CommentGlyphView.h"

#include "app/commenting/CommentGlyph.h"

#include <QPainter>

#include <cmath>

namespace plim {

CommentGlyphView::CommentGlyphView(const QString& symbol, double size, const ThemeColor& color, QWidget* parent)
    : QWidget(parent)
    , m_symbol(symbol)
    , m_size(size)
    , m_color(color)
{
    // Rounded up so a fractional size still fits: 12.5 gives a side of 13, and paintEvent centres
    // the 12.5 box in it with 0.25 to spare all round.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void CommentGlyphView::setColor(const ThemeColor& color)
{
    m_color = color;
    update();
}

QColor CommentGlyphView::color() const
{
    return m_color.color(*this);
}

void CommentGlyphView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(QPointF(width() / 2.0 - m_size / 2, height() / 2.0 - m_size / 2), QSizeF(m_size, m_size));
    CommentGlyph::paint(painter, m_symbol, box, color());
}

} // namespace plim
