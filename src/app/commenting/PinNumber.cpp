/*
 * Paints a filled disc with a number in it, the digits sized to fit. On each paint the width of a
 * digit is measured at font size 100 and scaled to one unit, and fontSize turns that into the size
 * to draw at. m_dimmed picks the fill and the text colour as a pair.
 */
#include "app/commenting/PinNumber.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"

#include <QPainter>

#include <algorithm>

namespace plim {

namespace {

    QFont numberFont(double size)
    {
        return ThemeFont { size, ThemeFont::Weight::bold, ThemeFont::Design::standard }.font();
    }

} // namespace

PinNumber::PinNumber(std::int64_t number, bool dimmed, int size, QWidget* parent)
    : QWidget(parent)
    , m_number(number)
    , m_dimmed(dimmed)
    , m_size(size)
{
    hideFromAccessibility(*this);
    setFixedSize(size, size);
}

double PinNumber::fontSize(const QString& text, int size, double digitWidth)
{
    const double wanted = 0.52 * size;
    const double room = size - 4.0; // a little air between the digits and the rim
    const double width = digitWidth * wanted * text.size();
    // With size 20 and digits 0.6 wide, wanted is 10.4 and room 16: "12" takes 12.48 and keeps
    // 10.4. The second test covers an empty text when size is below 4 and room negative, and
    // avoids dividing by zero.
    if (width <= room || width <= 0) {
        return wanted;
    }
    // In the same badge "123" would take 18.72, so it shrinks to 10.4 * 16 / 18.72, about 8.9.
    // "12345" would need 5.3 and stops at the floor of 6.24, wider than the room.
    return std::max(wanted * room / width, 0.6 * wanted);
}

QColor PinNumber::fillColor() const
{
    return (m_dimmed ? Theme::fillSubtle() : Theme::accent()).color(*this);
}

QColor PinNumber::textColor() const
{
    return (m_dimmed ? Theme::inkSecondary() : Theme::onAccent()).color(*this);
}

void PinNumber::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawEllipse(QRectF(rect()));
    const QString text = QString::number(m_number);
    // A digit's width per unit of size, so every number of the same length gets the same size.
    const QFontMetricsF unit(numberFont(100));
    const double digitWidth = unit.horizontalAdvance(QStringLiteral("0")) / 100;
    painter.setFont(numberFont(fontSize(text, m_size, digitWidth)));
    painter.setPen(textColor());
    painter.drawText(QRectF(rect()), Qt::AlignCenter, text);
}

} // namespace plim
