/*
 * Gives the popover's content a window of its own, keeps that window as large as the content plus
 * the shadow's room, and sets it by the icon or the pointer. An opening rebuilds the content, fits
 * the window to it, places it and then shows it. Later rebuilds arrive through the content's
 * `rebuilt` signal and fit the window again, which also moves it when it is visible and the size
 * changed. Escape, a press in the shadow's room and a lost focus meet in `performClose`; the hide
 * event then reports `closed`.
 */
#include "app/menubar/MenuBarPopover.h"

#include "app/foundation/Theme.h"
#include "app/kit/SoftShadow.h"
#include "app/menubar/MenuBarPopoverView.h"
#include "app/menubar/VisualEffectView.h"
#include "platform/WindowRole.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace plim {

MenuBarPopover::MenuBarPopover(MenuBarPopoverView* content, bool composited, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint)
    , m_content(content)
{
    setWindowTitle(QStringLiteral("Plim"));
    declareWindowRole(*this, WindowRole::popover);
    setAccessibleName(QStringLiteral("Plim"));
    if (composited) {
        setAttribute(Qt::WA_TranslucentBackground);
    }
    // Set before anything is measured: `popoverRect` and `fitContent` both reckon with this room.
    m_shadowRoom = shadowRoom(composited);
    m_backdrop = new VisualEffectView(VisualEffectView::Material::popover, VisualEffectView::BlendingMode::behindWindow,
        composited ? Theme::panelRadius : 0, composited, this);
    // The window takes over the content as its child. The backdrop fills the same rectangle, so
    // the content has to be raised to stay in front of it.
    m_content->setParent(this);
    m_content->raise();
    connect(m_content, &MenuBarPopoverView::rebuilt, this, [this] { fitContent(); });
    fitContent();
}

// With an icon of 24 by 24 at (1800, 0), a size of 360 by 500 and a work area of 1920 by 1080 from
// (0, 0), the origin starts at (1800, 28). The inner area ends at x 1912, so x is pulled back to
// 1552, while y stays 28.
QRect MenuBarPopover::placement(const QRect& icon, const QPoint& pointer, const QSize& size, const QRect& workArea)
{
    QPoint origin;
    if (icon.isValid() && !icon.isEmpty()) {
        const bool upper = icon.center().y() < workArea.center().y();
        origin = QPoint(icon.left(), upper ? icon.bottom() + 1 + gap : icon.top() - gap - size.height());
    } else {
        origin = QPoint(pointer.x() - size.width() / 2, pointer.y() + gap);
        if (origin.y() + size.height() > workArea.bottom() + 1) {
            origin.setY(pointer.y() - gap - size.height());
        }
    }
    const QRect inner = workArea.adjusted(edgeMargin, edgeMargin, -edgeMargin, -edgeMargin);
    const QRect keep = inner.width() >= size.width() && inner.height() >= size.height() ? inner : workArea;
    // A popover larger than the area would put the upper bound below the lower one, which
    // `std::clamp` does not allow; `max` makes them equal, and the left and top edges stay in
    // view.
    const int maxX = std::max(keep.left(), keep.right() + 1 - size.width());
    const int maxY = std::max(keep.top(), keep.bottom() + 1 - size.height());
    origin.setX(std::clamp(origin.x(), keep.left(), maxX));
    origin.setY(std::clamp(origin.y(), keep.top(), maxY));
    return QRect(origin, size);
}

void MenuBarPopover::open(const QRect& icon, const QPoint& pointer)
{
    m_icon = icon;
    m_pointer = pointer;
    m_content->rebuild();
    fitContent();
    place(popoverRect().size());
    m_hadFocus = false;
    show();
    raise();
    activateWindow();
    // The keyboard starts on the first recent item, else on the first control.
    m_content->setFocus(Qt::PopupFocusReason);
    focusNextChild();
}

void MenuBarPopover::performClose()
{
    if (isVisible()) {
        // Hiding takes the focus away on the way; that is not the user going elsewhere.
        m_hadFocus = false;
        close();
    }
}

int MenuBarPopover::shadowRoom(bool composited)
{
    return composited ? int(std::ceil(SoftShadow::spread(shadowBlur) + shadowDrop)) : 0;
}

QRect MenuBarPopover::popoverRect() const
{
    return rect().adjusted(m_shadowRoom, m_shadowRoom, -m_shadowRoom, -m_shadowRoom);
}

void MenuBarPopover::place(const QSize& popover)
{
    const bool byIcon = m_icon.isValid() && !m_icon.isEmpty();
    // A visible popover stays on the screen it is on, so that growing does not send it to another.
    QScreen* screen = isVisible() ? this->screen() : QGuiApplication::screenAt(byIcon ? m_icon.center() : m_pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect workArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), popover);
    // The placement is that of the popover alone, so the window is grown by the shadow's room
    // afterwards; the shadow may reach into the edge margin.
    setGeometry(placement(m_icon, m_pointer, popover, workArea)
                    .adjusted(-m_shadowRoom, -m_shadowRoom, m_shadowRoom, m_shadowRoom));
}

void MenuBarPopover::fitContent()
{
    m_content->adjustSize();
    const QSize wanted = m_content->sizeHint().expandedTo(m_content->size());
    m_content->move(m_shadowRoom, m_shadowRoom);
    if (popoverRect().size() != wanted) {
        resize(wanted + QSize(2 * m_shadowRoom, 2 * m_shadowRoom));
        if (isVisible()) {
            place(wanted);
        }
    }
    // A hidden window gets its resize event late, when it is shown, so the backdrop is also set
    // here.
    m_backdrop->setGeometry(popoverRect());
}

void MenuBarPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(popoverRect());
}

void MenuBarPopover::paintEvent(QPaintEvent*)
{
    if (m_shadowRoom == 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(popoverRect()), m_backdrop->cornerRadius(), m_backdrop->cornerRadius());
    SoftShadow::paint(painter, shape, shadowBlur, QPointF(0, shadowDrop), Theme::shadowStrong().color(*this));
}

void MenuBarPopover::mousePressEvent(QMouseEvent* event)
{
    if (!popoverRect().contains(event->position().toPoint())) {
        performClose();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MenuBarPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        performClose();
        return;
    }
    // An exact match: Ctrl+Shift+Q does not quit. Without a callback the key goes on to the
    // handling below.
    if (event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_Comma && onSettingsShortcut) {
            onSettingsShortcut();
            return;
        }
        if (event->key() == Qt::Key_Q && onQuitShortcut) {
            onQuitShortcut();
            return;
        }
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Right) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Left) {
        focusPreviousChild();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MenuBarPopover::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible()) {
        return;
    }
    if (isActiveWindow()) {
        m_hadFocus = true;
    } else if (m_hadFocus) {
        // The user went elsewhere (another window, another program): the popover is done. A
        // deactivation that arrives before this opening got the focus is the last opening's,
        // late, and leaves it open.
        emit lostFocus();
        performClose();
    }
}

void MenuBarPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Reported from the hide event, so a hide that did not come through `performClose` is reported
    // too.
    emit closed();
}

} // namespace plim
