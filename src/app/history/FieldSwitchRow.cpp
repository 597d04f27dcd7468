#include "app/history/FieldSwitchRow.h"

#include "app/foundation/Theme.h"
#include "app/history/SmallSwitchStyle.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace plim {

namespace {

const ThemeFont labelFont { 12 };

constexpr double radiusSmall = Theme::thumbnailRadius;

} // namespace

FieldSwitchRow::FieldSwitchRow(SourceField field, std::function<void(bool)> setIncluded, QWidget* parent)
    : QAbstractButton(parent)
    , m_field(field)
    , m_setIncluded(std::move(setIncluded))
{
    KitAccessibleControl::install();
    // The detail pane's own focus stops reach the row from the keyboard; a click takes no focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setText(label(field));
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_setIncluded) {
            m_setIncluded(!m_on);
        }
    });
}

void FieldSwitchRow::present(const QString& value, bool isOn, bool isFocused)
{
    const Description before = accessibleDescription();
    m_value = value;
    m_on = isOn;
    m_focused = isFocused;
    setToolTip(value);
    setAccessibleName(label(m_field) + QStringLiteral(": ") + value);
    update();
    announceChange(*this, before, accessibleDescription());
}

QSize FieldSwitchRow::sizeHint() const
{
    return QSize(int(std::ceil(2 * margin + labelWidth + spacing + 120 + SmallSwitchStyle::spacing
                     + SmallSwitchStyle::trackSize.width())),
        int(rowHeight));
}

QSize FieldSwitchRow::minimumSizeHint() const
{
    return QSize(int(std::ceil(2 * margin + labelWidth + spacing + SmallSwitchStyle::spacing
                     + SmallSwitchStyle::trackSize.width())),
        int(rowHeight));
}

QRectF FieldSwitchRow::switchTrack() const
{
    const QSizeF track = SmallSwitchStyle::trackSize;
    return QRectF(QPointF(width() - margin - track.width(), (height() - track.height()) / 2), track);
}

QRectF FieldSwitchRow::valueRect() const
{
    const double left = margin + labelWidth + spacing;
    const double right = switchTrack().left() - SmallSwitchStyle::spacing;
    return QRectF(left, 0, std::max(0.0, right - left), height());
}

QString FieldSwitchRow::shownValue() const
{
    const QFontMetrics metrics(Theme::monoFont().font());
    return metrics.elidedText(m_value, Qt::ElideMiddle, int(valueRect().width()));
}

QColor FieldSwitchRow::valueColour() const { return (m_on ? Theme::ink() : Theme::inkTertiary()).color(*this); }

QColor FieldSwitchRow::background() const
{
    return m_focused ? Theme::accentSoft().color(*this) : QColor(Qt::transparent);
}

bool FieldSwitchRow::hitButton(const QPoint& position) const
{
    return QRectF(rect()).adjusted(margin, 0, -margin, 0).contains(position);
}

KitAccessibleControl::Description FieldSwitchRow::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::CheckBox;
    description.name = accessibleName();
    description.value = m_on ? QStringLiteral("Included") : QStringLiteral("Left out");
    description.checkable = true;
    description.checked = m_on;
    description.leaf = true;
    return description;
}

void FieldSwitchRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect());
    if (m_focused) {
        QPainterPath shape;
        shape.addRoundedRect(outline, radiusSmall, radiusSmall);
        painter.fillPath(shape, background());
    }
    // Controls the pane disables are drawn at half strength.
    painter.setOpacity(isEnabled() ? 1.0 : SmallSwitchStyle::disabledOpacity);

    painter.setFont(labelFont.font());
    painter.setPen(Theme::inkSecondary().color(*this));
    const QRectF labelRect(margin, 0, labelWidth, height());
    painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetrics(painter.font()).elidedText(text(), Qt::ElideRight, int(labelWidth)));

    const QFont valueFont = Theme::monoFont().font();
    painter.setFont(valueFont);
    const QColor ink = valueColour();
    painter.setPen(ink);
    const QRectF valueArea = valueRect();
    const QString shown = shownValue();
    painter.drawText(valueArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!m_on && !shown.isEmpty()) {
        // Struck through in the same faint colour: left out of what Paste delivers.
        const QFontMetricsF metrics(valueFont);
        const double y = std::round(valueArea.center().y()) + 0.5;
        painter.setPen(QPen(ink, 1));
        painter.drawLine(QPointF(valueArea.left(), y),
            QPointF(valueArea.left() + std::min(valueArea.width(), metrics.horizontalAdvance(shown)), y));
    }

    SmallSwitchStyle::paint(painter, switchTrack(), m_on, *this);

    if (m_focused) {
        painter.setOpacity(1.0);
        QPainterPath border;
        const double inset = focusBorder / 2;
        border.addRoundedRect(outline.adjusted(inset, inset, -inset, -inset), radiusSmall - inset, radiusSmall - inset);
        painter.setPen(QPen(Theme::accent().color(*this), focusBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(border);
    }
}

} // namespace plim
