/*
 * Paints a short text centred on a rounded, filled cap and sizes the widget to that text. The font
 * is set in the constructor, and both sizeHint and paintEvent read it back through font(), so
 * measuring and drawing agree. The fixed size policy makes layouts take the hint as it is.
 */
#include "app/foundation/KeycapView.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace plim {

KeycapView::KeycapView(QString text, bool onAccent, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_onAccent(onAccent)
{
    hideFromAccessibility(*this);
    setFont(Theme::keycapFont().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeycapView::setText(const QString& text)
{
    if (text == m_text) {
        return;
    }
    m_text = text;
    // The width depends on the text, so the layout must ask for the hint again; a colour change
    // needs just a repaint.
    updateGeometry();
    update();
}

void KeycapView::setOnAccent(bool onAccent)
{
    if (onAccent == m_onAccent) {
        return;
    }
    m_onAccent = onAccent;
    update();
}

QSize KeycapView::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double width = std::max(minimumSide, metrics.horizontalAdvance(m_text) + 2 * sidePadding);
    const double height = std::max(minimumSide, metrics.height());
    // Rounded up so that no fraction is cut off: an advance of 20.3 gives 30.3 with padding, hence
    // 31 pixels.
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QColor KeycapView::fillColor() const
{
    if (m_onAccent) {
        return QColor::fromRgbF(1, 1, 1, 0.22f);
    }
    return Theme::keycapFill().color(*this);
}

QColor KeycapView::textColor() const
{
    return (m_onAccent ? Theme::onAccent() : Theme::keycapText()).color(*this);
}

void KeycapView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath cap;
    cap.addRoundedRect(QRectF(rect()), Theme::keycapRadius, Theme::keycapRadius);
    painter.fillPath(cap, fillColor());
    painter.setPen(textColor());
    painter.setFont(font());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, m_text);
}

} // namespace plim
