/*
 * Shows and flips an on/off state that it doesn't store: on() asks the owner's isOn callback every
 * time, and a click passes the opposite value to setOn. Tooltip, colours and accessible
 * description all derive from on(), so refresh must run after the state changes elsewhere.
 */
#include "app/menubar/IconToggle.h"

#include "app/foundation/Theme.h"
#include "app/foundation/SymbolImage.h"

#include <QPainter>
#include <QPainterPath>

namespace plim {

IconToggle::IconToggle(QString symbol, QString help, QString label, ThemeColor tone, QWidget* parent)
    : PopoverControl(parent)
    , m_symbol(std::move(symbol))
    , m_help(std::move(help))
    , m_label(std::move(label))
    , m_tone(tone)
{
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The refresh follows the write so that it reads back what the owner now reports; if setOn
        // is unset or leaves the value alone, the toggle keeps its old look.
        if (setOn) {
            setOn(!on());
        }
        refresh();
    });
    // isOn is still empty here, so the tooltip starts as "off"; the owner needs to call refresh
    // after setting the callbacks.
    refresh();
}

void IconToggle::setHelp(const QString& help)
{
    m_help = help;
    refresh();
}

void IconToggle::refresh()
{
    setToolTip(m_help + QStringLiteral(" \u2014 ") + (on() ? QStringLiteral("on") : QStringLiteral("off")));
    update();
    descriptionMayHaveChanged();
}

QColor IconToggle::fillColor() const
{
    // Being on outranks hovering, so the pointer changes the colours only while the toggle is off.
    if (on()) {
        return m_tone.color(*this);
    }
    return hovering() ? Theme::fillSubtle().color(*this) : Theme::lineFaint().color(*this);
}

QColor IconToggle::glyphColor() const
{
    if (on()) {
        return Theme::onAccent().color(*this);
    }
    return hovering() ? Theme::ink().color(*this) : Theme::inkSecondary().color(*this);
}

KitAccessibleControl::Description IconToggle::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::CheckBox;
    description.name = m_label;
    description.value = on() ? QStringLiteral("On") : QStringLiteral("Off");
    description.checkable = true;
    description.checked = on();
    description.leaf = true;
    return description;
}

void IconToggle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(pressOpacity());
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), Theme::controlRadius, Theme::controlRadius);
    painter.fillPath(shape, fillColor());
    SymbolImage::paint(painter, QRectF(rect()), m_symbol, 14, glyphColor());
    paintFocusRing(painter, Theme::controlRadius);
}

} // namespace plim
