/*
 * Measures and paints a capsule with a dot and a text, and reports the text to assistive
 * technologies. The text and tone are the only state: the colours, ideal size and accessible
 * description are derived from them whenever they are asked for. A status change therefore stores
 * both values, then asks for a new layout, a repaint and an announcement. Measuring and painting
 * share the same font and padding constants and must stay in step.
 */
#include "app/kit/StatusPill.h"

#include "app/foundation/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

ThemeFont pillFont()
{
    return ThemeFont { 11.5, ThemeFont::Weight::medium };
}

} // namespace

StatusPill::StatusPill(QString text, Tone tone, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_tone(tone)
{
    KitAccessibleControl::install();
    setFont(pillFont().font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

const ThemeColor& StatusPill::toneColor(Tone tone)
{
    switch (tone) {
    case Tone::ok:
        return Theme::ok();
    case Tone::warning:
        return Theme::warning();
    case Tone::off:
        return Theme::inkTertiary();
    case Tone::accent:
        return Theme::accent();
    }
    return Theme::accent();
}

void StatusPill::setStatus(const QString& text, Tone tone)
{
    // Taken before the fields change, since the description is built from them and the
    // announcement needs the old one as well as the new.
    const Description before = accessibleDescription();
    m_text = text;
    m_tone = tone;
    // The size policy is fixed, so a longer or shorter text changes the width only if the layout
    // asks for the size hint again.
    updateGeometry();
    update();
    announceChange(*this, before, accessibleDescription());
}

QColor StatusPill::dotColor() const
{
    return toneColor(m_tone).color(*this);
}

QColor StatusPill::fillColor() const
{
    QColor fill = dotColor();
    // Sets the tone colour's opacity outright; zero for the off tone leaves only its border
    // visible.
    fill.setAlphaF(m_tone == Tone::off ? 0.0f : 0.13f);
    return fill;
}

QColor StatusPill::borderColor() const
{
    return m_tone == Tone::off ? Theme::line().color(*this) : QColor(Qt::transparent);
}

QColor StatusPill::textColor() const
{
    return (m_tone == Tone::off ? Theme::inkSecondary() : Theme::ink()).color(*this);
}

QSize StatusPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double width = horizontalPadding * 2 + dotSize + dotSpacing + metrics.horizontalAdvance(m_text);
    // The taller of dot and text sets the height. A text 40 wide and 14 high gives 18 + 7 + 6 + 40
    // = 71 by 8 + 14 = 22.
    const double height = verticalPadding * 2 + std::max(dotSize, metrics.height());
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

KitAccessibleControl::Description StatusPill::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::StaticText;
    description.name = m_text;
    description.pressable = false;
    return description;
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    const double radius = bounds.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, fillColor());
    if (borderColor().alpha() > 0) {
        QPainterPath border;
        // Half a point inside the bounds, so the one-point stroke is not cut off at the widget's
        // edge; the radius shrinks to match.
        border.addRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
        painter.setPen(QPen(borderColor(), 1));
        painter.drawPath(border);
    }
    // Clears the border's pen, which would otherwise outline the dot.
    painter.setPen(Qt::NoPen);
    painter.setBrush(dotColor());
    const double centreY = bounds.center().y();
    painter.drawEllipse(QRectF(horizontalPadding, centreY - dotSize / 2, dotSize, dotSize));
    painter.setPen(textColor());
    painter.setFont(font());
    const double textX = horizontalPadding + dotSize + dotSpacing;
    // The extra point gives the text a little slack: a pill 71 wide leaves 71 - 22 - 9 + 1 = 41
    // for a text of 40.
    painter.drawText(QRectF(textX, 0, bounds.width() - textX - horizontalPadding + 1, bounds.height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_text);
}

} // namespace plim
