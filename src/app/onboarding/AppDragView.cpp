/*
 * Turns a left press followed by enough movement into a drag of one file URL, and tells the
 * callbacks held in the source when it begins and ends. A press stores its position, moves are
 * measured against it, and a release or the start of a drag clears it, so a further drag needs a
 * further press. The drag runs inside the mouse move handler, which returns only once the drop is
 * settled.
 */
#include "app/onboarding/AppDragView.h"

#include "platform/Workspace.h"

#include <QApplication>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <cmath>

namespace plim {

AppDragView::AppDragView(Workspace& workspace, Log& log, QWidget* parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_log(log, QStringLiteral("permission-guide"))
{
    KitAccessibleControl::install();
    setCursor(Qt::OpenHandCursor);
    setAccessibleName(QStringLiteral("Drag Plim into the list"));
    setFocusPolicy(Qt::NoFocus);
}

void AppDragView::update(AppDragSource source)
{
    m_source = std::move(source);
}

KitAccessibleControl::Description AppDragView::accessibleDescription() const
{
    Description description;
    description.role = QAccessible::Button;
    description.name = accessibleName();
    description.pressable = false;
    description.leaf = true;
    return description;
}

bool AppDragView::startsDrag(QPointF from, QPointF to)
{
    // Straight-line distance: 2 points right and 2 down is about 2.83 and stays a click, while 3
    // points in one direction starts the drag.
    return std::hypot(to.x() - from.x(), to.y() - from.y()) >= dragThreshold;
}

void AppDragView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_press = event->position();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void AppDragView::mouseReleaseEvent(QMouseEvent* event)
{
    m_press.reset();
    QWidget::mouseReleaseEvent(event);
}

void AppDragView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_press || !startsDrag(*m_press, event->position())) {
        return;
    }
    beginDrag();
}

void AppDragView::beginDrag()
{
    // One press starts at most one drag.
    m_press.reset();
    if (m_source.entryPath.isEmpty()) {
        return;
    }
    auto* data = new QMimeData;
    data->setUrls({ QUrl::fromLocalFile(m_source.entryPath) });
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const qreal scale = devicePixelRatioF();
    QPixmap icon = m_workspace.iconForFile(m_source.entryPath).pixmap(QSize(iconSide, iconSide), scale);
    drag->setPixmap(icon);
    // The icon stands centred under the pointer.
    drag->setHotSpot(QPoint(iconSide / 2, iconSide / 2));

    m_log.info(QStringLiteral("drag began url=%1").arg(m_source.entryPath));
    setCursor(Qt::ClosedHandCursor);
    // Called through a copy, so the callable outlives a callback that replaces the source with
    // update().
    if (auto began = m_source.onBegan) {
        began();
    }
    // exec() runs its own event loop until the drop or a cancel, so m_source may be replaced
    // meanwhile; onEnded is read from it afterwards.
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
    setCursor(Qt::OpenHandCursor);
    m_log.info(QStringLiteral("drag ended operation=%1").arg(unsigned(action)));
    if (auto ended = m_source.onEnded) {
        ended(action);
    }
}

} // namespace plim
