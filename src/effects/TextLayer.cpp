#include "effects/TextLayer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace plim {

void TextLayer::setString(const QString& string)
{
    m_string = string;
    noteWrite();
}

void TextLayer::setFont(const EffectFont& font)
{
    m_font = font;
    noteWrite();
}

void TextLayer::setForegroundColor(const QColor& color)
{
    m_foregroundColor = color;
    noteWrite();
}

void TextLayer::setAlignment(Alignment alignment)
{
    m_alignment = alignment;
    noteWrite();
}

void TextLayer::setContentsScale(double scale)
{
    m_contentsScale = scale;
    noteWrite();
}

QRectF TextLayer::contentExtent() const
{
    return m_string.isEmpty() ? QRectF() : bounds().standardized().toQRectF();
}

void TextLayer::paintContent(QPainter& painter, double) const
{
    if (m_string.isEmpty()) {
        return;
    }
    const Rect box = bounds().standardized();
    const QFont qfont = m_font.toQFont();
    const QFontMetricsF metrics(qfont);
    painter.save();
    // Text reads top to bottom: turn the y-up layer space back for the glyphs.
    painter.translate(box.minX(), box.maxY());
    painter.scale(1, -1);
    // Within the painter's own clip: a frame that redraws a part of the panel must not draw the
    // text again over what it left as it was.
    painter.setClipRect(QRectF(0, 0, box.width(), box.height()), Qt::IntersectClip);
    painter.setFont(qfont);
    painter.setPen(m_foregroundColor);
    double x = 0;
    if (m_alignment == Alignment::center) {
        x = (box.width() - metrics.horizontalAdvance(m_string)) / 2;
    }
    painter.drawText(QPointF(x, metrics.ascent()), m_string);
    painter.restore();
}

} // namespace plim
