#include "effects/TextLayer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>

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

TextLayer::LaidOut& TextLayer::laidOut(const QFont& font, Qt::LayoutDirection direction) const
{
    // Asked at every paint: the desktop's font may change under an unchanged effect font.
    const auto found = std::find_if(m_laidOut.begin(), m_laidOut.end(), [&](const auto& laid) {
        return laid->string == m_string && laid->font == font && laid->direction == direction;
    });
    if (found != m_laidOut.end()) {
        std::rotate(m_laidOut.begin(), found, found + 1);
        return *m_laidOut.front();
    }
    auto laid = std::make_unique<LaidOut>();
    laid->string = m_string;
    laid->font = font;
    laid->direction = direction;
    // As the painter sets a string on one line: in the painter's direction, from its left edge.
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(direction);
    laid->layout.setText(m_string);
    laid->layout.setFont(font);
    laid->layout.setTextOption(option);
    // Keeps the shaped glyphs after the layout ends, for every paint to come.
    laid->layout.setCacheEnabled(true);
    laid->layout.beginLayout();
    QTextLine line = laid->layout.createLine();
    line.setPosition(QPointF(0, 0));
    laid->layout.endLayout();
    const QFontMetricsF metrics(font);
    // The baseline lies one ascent of the font below the layer's top, the layout's one ascent of
    // its line below the line's top.
    laid->lineTop = metrics.ascent() - line.ascent();
    if (m_laidOut.size() >= keptLayouts) {
        m_laidOut.pop_back();
    }
    m_laidOut.insert(m_laidOut.begin(), std::move(laid));
    return *m_laidOut.front();
}

void TextLayer::paintContent(QPainter& painter, double) const
{
    if (m_string.isEmpty()) {
        return;
    }
    const Rect box = bounds().standardized();
    LaidOut& laid = laidOut(m_font.toQFont(), painter.layoutDirection());
    painter.save();
    // Text reads top to bottom: turn the y-up layer space back for the glyphs.
    painter.translate(box.minX(), box.maxY());
    painter.scale(1, -1);
    // Within the painter's own clip: a frame that redraws a part of the panel must not draw the
    // text again over what it left as it was.
    painter.setClipRect(QRectF(0, 0, box.width(), box.height()), Qt::IntersectClip);
    painter.setPen(m_foregroundColor);
    double x = 0;
    if (m_alignment == Alignment::center) {
        if (!laid.advance) {
            laid.advance = QFontMetricsF(laid.font).horizontalAdvance(laid.string);
        }
        x = (box.width() - *laid.advance) / 2;
    }
    laid.layout.draw(&painter, QPointF(x, laid.lineTop));
    painter.restore();
}

} // namespace plim
