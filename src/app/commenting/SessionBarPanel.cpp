/*
 * Moves a frameless window by hand, as it bypasses the window manager. A press stores where in the
 * window it was grabbed, moves keep that point under the pointer, and the release reports a
 * finished drag. orderFront() makes the native window, registers it and shows it, and the
 * destructor takes the registration back, so the screens must outlive the panel.
 */
#include "app/commenting/SessionBarPanel.h"

#include "app/kit/WindowCorners.h"
#include "platform/Screens.h"

#include <QMouseEvent>
#include <QWindow>

namespace plim {

SessionBarPanel::SessionBarPanel(Screens& screens)
    : QWidget(nullptr,
          Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus
              | Qt::BypassWindowManagerHint)
    , m_screens(screens)
{
    setObjectName(QStringLiteral("SessionBarPanel"));
    setWindowTitle(QStringLiteral("Comment session"));
    setAccessibleName(QStringLiteral("Comment session"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The bar draws its own rounded shape; the corners outside it stay see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
}

SessionBarPanel::~SessionBarPanel()
{
    if (m_registered && windowHandle()) {
        m_screens.unregisterOverlayWindow(*windowHandle());
    }
}

void SessionBarPanel::orderFront()
{
    if (!m_registered) {
        // Creates the native window now; before the first show windowHandle() would be null. If
        // there is still none, m_registered stays false and the next call tries again.
        winId();
        if (QWindow* handle = windowHandle()) {
            m_screens.registerOverlayWindow(*handle);
            m_registered = true;
        }
    }
    show();
}

void SessionBarPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_moved = false;
    // Grabbed at (510, 790) with the window at (500, 780), the offset is (10, 10); a pointer at
    // (600, 800) then puts the window at (590, 790).
    m_grab = event->globalPosition().toPoint() - pos();
    event->accept();
}

void SessionBarPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    move(event->globalPosition().toPoint() - m_grab);
    m_moved = true;
    event->accept();
}

void SessionBarPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    event->accept();
    // Only the end of a drag is remembered, not every step of it.
    if (m_moved) {
        // Called through a copy, so the handler may replace onDragEnded while it runs.
        if (auto ended = onDragEnded) {
            ended();
        }
    }
}

void SessionBarPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    WindowCorners::apply(*this, radius, composites);
}

void SessionBarPanel::showEvent(QShowEvent* event)
{
    WindowCorners::apply(*this, radius, composites);
    QWidget::showEvent(event);
}

} // namespace plim
