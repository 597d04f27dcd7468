/*
 * Draws a button made of a glyph and a text label, with a rounded fill behind them while the
 * pointer is inside. The enter and leave events keep the hover flag, which painting reads. The
 * width hint and the painting use the same padding, glyph size and spacing, so these must change
 * together.
 */
#include "app/commenting/CountButton.h"

#include "app/commenting/CommentGlyph.h"
#include "app/foundation/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {
    constexpr double buttonSidePadding = 8;
    constexpr double symbolSize = 13;
    constexpr double spacing = 6;
} // namespace

CountButton::CountButton(QWidget* parent)
    : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(buttonHeight);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Open the comments"));
    setAccessibleDescription(QStringLiteral("Open the comments"));
    setFont(ThemeFont { 12.5, ThemeFont::Weight::semibold, ThemeFont::Design::standard }.font());
}

void CountButton::setLabel(const QString& label)
{
    setText(label);
    setAccessibleName(label);
    // The hinted width follows the text, so the layout is told to ask for it again.
    updateGeometry();
}

QSize CountButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // The fixed parts take 2 * 8 + 13 + 6 = 35 points; a label 70.2 wide gives 105.2, rounded up
    // to 106 so the text isn't cut.
    return QSize(int(std::ceil(2 * buttonSidePadding + symbolSize + spacing + metrics.horizontalAdvance(text()))),
        buttonHeight);
}

void CountButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (m_hovering) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 8, 8);
        painter.fillPath(box, Theme::lineFaint().color(*this));
    }
    const double mid = height() / 2.0;
    CommentGlyph::paint(painter, QStringLiteral("text.bubble.fill"),
        QRectF(buttonSidePadding, mid - symbolSize / 2, symbolSize, symbolSize), Theme::accent().color(*this));
    painter.setPen(Theme::ink().color(*this));
    // The text starts at 8 + 13 + 6 = 27, just past the glyph and its spacing.
    const double x = buttonSidePadding + symbolSize + spacing;
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CountButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QPushButton::enterEvent(event);
}

void CountButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QPushButton::leaveEvent(event);
}

} // namespace plim
