#include "app/commenting/CommentsPanel.h"

#include <QEvent>
#include <QKeyEvent>

namespace plim {

CommentsPanel::CommentsPanel()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CommentsPanel"));
    setWindowTitle(QStringLiteral("Plim comments"));
    setAccessibleName(QStringLiteral("Plim comments"));
    setFixedSize(width, height);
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
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (auto resign = onResignKey) {
            resign();
        }
    }
}

} // namespace plim
