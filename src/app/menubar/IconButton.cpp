/*
 * Paints a fixed-size glyph button whose look follows three states: hovered, pressed and enabled.
 * Nothing is cached, as paintEvent reads the states afresh each time, so a state change only needs
 * a repaint.
 */
#include "app/menubar/IconButton.h"

#include "app/foundation/Theme.h"
#include "app/foundation/SymbolImage.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace plim {

IconButton::IconButton(QString symbol, QString label, QString help, QWidget* parent)
    : PopoverControl(parent)
    , m_symbol(std::move(symbol))
    , m_label(std::move(label))
{
    setToolTip(help);
    setFixedSize(sizeHint());
}

KitAccessibleControl::Description IconButton::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = m_label;
    description.leaf = true;
    return description;
}

void IconButton::changeEvent(QEvent* event)
{
    PopoverControl::changeEvent(event);
    // Both the opacity and the hover fill depend on the enabled state, so the button must be
    // redrawn when it flips.
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two factors multiply, so pressing dims further whatever the enabled state already gives.
    painter.setOpacity(labelOpacity() * pressOpacity());
    // A disabled button under the pointer gets neither the fill nor the stronger glyph colour.
    const bool hovered = hovering() && isEnabled();
    if (hovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Theme::controlRadius, Theme::controlRadius);
        painter.fillPath(shape, Theme::fillSubtle().color(*this));
    }
    SymbolImage::paint(painter, QRectF(rect()), m_symbol, 15,
        (hovered ? Theme::ink() : Theme::inkSecondary()).color(*this));
    paintFocusRing(painter, Theme::controlRadius);
}

} // namespace plim
