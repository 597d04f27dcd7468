/*
 * Paints a flat text button whose look hangs on one hover flag. enterEvent and leaveEvent set the
 * flag and ask for a repaint, and paintEvent picks the colours from it. Nothing here acts on a
 * click; the base class only signals it.
 */
#include "app/history/DeleteAllButton.h"

#include "app/foundation/DesktopWords.h"
#include "app/foundation/Theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace plim {

DeleteAllButton::DeleteAllButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setText(QStringLiteral("Delete All…"));
    setAccessibleName(text());
    setToolTip(DesktopWords::text(QStringLiteral("Delete all history; pinned items stay  ⌃⇧X")));
    setFont(ThemeFont { 11.5, ThemeFont::Weight::medium }.font());
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize DeleteAllButton::sizeHint() const
{
    // The 14 is both sides together: the text is drawn centred, so 7 falls on each side.
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 14, 22);
}

void DeleteAllButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read from the palette on every paint, so the wash and the text share one appearance and
    // follow a palette change.
    const Appearance appearance = appearanceOf(palette());
    if (m_hovered) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        QColor wash = Theme::danger().color(appearance);
        wash.setAlphaF(0.1f);
        painter.fillPath(shape, wash);
    }
    painter.setPen((m_hovered ? Theme::danger() : Theme::inkTertiary()).color(appearance));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void DeleteAllButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DeleteAllButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace plim
