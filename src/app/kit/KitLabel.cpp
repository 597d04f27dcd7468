/*
 * Shows plain text in a theme colour by writing the resolved colour into the label's own palette.
 * Colour, opacity and palette changes all lead to applyColor, which resolves the colour again.
 */
#include "app/kit/KitLabel.h"

#include <QEvent>

namespace plim {

KitLabel::KitLabel(const QString& text, const ThemeFont& font, const ThemeColor& color, QWidget* parent)
    : QLabel(parent)
    , m_color(color)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font.font());
    setForegroundRole(QPalette::BrightText);
    applyColor();
}

void KitLabel::setColor(const ThemeColor& color)
{
    m_color = color;
    applyColor();
}

void KitLabel::setOpacity(double opacity)
{
    m_opacity = opacity;
    applyColor();
}

QColor KitLabel::resolvedColor() const
{
    QColor color = m_color.color(appearanceOf(palette()));
    // Opacity multiplies the token's own alpha: 0.5 at opacity 0.6 gives 0.3.
    color.setAlphaF(float(color.alphaF() * m_opacity));
    return color;
}

void KitLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_applying) {
        applyColor();
    }
}

void KitLabel::applyColor()
{
    const QColor color = resolvedColor();
    // A matching colour is enough only if the label has set its own palette; a merely inherited
    // one could change with the parent.
    if (testAttribute(Qt::WA_SetPalette) && palette().color(QPalette::BrightText) == color) {
        return;
    }
    // setPalette triggers changeEvent, which would otherwise call back into this method.
    m_applying = true;
    // Only this one role is set here: every other role keeps following the parent.
    QPalette own;
    own.setResolveMask(0);
    own.setColor(QPalette::BrightText, color);
    setPalette(own);
    m_applying = false;
}

} // namespace plim
