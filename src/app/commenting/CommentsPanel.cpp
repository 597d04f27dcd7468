/*
 * Paints the rounded background of a fixed-size floating window and turns Escape and the loss of
 * activation into callbacks. It does not hide itself: whoever sets onCancel and onResignKey
 * decides that. The corners are applied on each resize and again before each show, using
 * composites as it is then set.
 */
#include "app/commenting/CommentsPanel.h"

#include "app/kit/WindowCorners.h"
#include "app/foundation/Theme.h"
#include "platform/WindowRole.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace plim {

CommentsPanel::CommentsPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CommentsPanel"));
    declareWindowRole(*this, WindowRole::panel);
    setWindowTitle(QStringLiteral("Plim comments"));
    setAccessibleName(QStringLiteral("Plim comments"));
    setFixedSize(width, height);
    setAttribute(Qt::WA_TranslucentBackground);
}

void CommentsPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath shape;
    shape.addRoundedRect(bounds, radius, radius);
    painter.fillPath(shape, Theme::panelFill().color(*this));
    painter.setPen(QPen(Theme::line().color(*this), 0.5));
    painter.drawPath(shape);
}

void CommentsPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        if (auto cancel = onCancel) {
            cancel();
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

void CommentsPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // ActivationChange comes for gaining activation as well as losing it; only the loss is passed
    // on.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (auto resign = onResignKey) {
            resign();
        }
    }
}

} // namespace plim

namespace plim {

void CommentsPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    WindowCorners::apply(*this, radius, composites);
}

void CommentsPanel::showEvent(QShowEvent* event)
{
    WindowCorners::apply(*this, radius, composites);
    QWidget::showEvent(event);
}

} // namespace plim
