#include "app/menubar/MenuBarPopover.h"

#include "app/foundation/Theme.h"
#include "app/menubar/MenuBarPopoverView.h"
#include "app/menubar/VisualEffectView.h"
#include "platform/WindowRole.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <algorithm>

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
    m_backdrop = new VisualEffectView(VisualEffectView::Material::popover, VisualEffectView::BlendingMode::behindWindow,
        composited ? Theme::panelRadius : 0, composited, this);
    m_content->setParent(this);
    m_content->raise();
    connect(m_content, &MenuBarPopoverView::rebuilt, this, [this] { fitContent(); });
    fitContent();
}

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
    const int maxX = std::max(workArea.left(), workArea.right() + 1 - size.width());
    const int maxY = std::max(workArea.top(), workArea.bottom() + 1 - size.height());
    origin.setX(std::clamp(origin.x(), workArea.left(), maxX));
    origin.setY(std::clamp(origin.y(), workArea.top(), maxY));
    return QRect(origin, size);
}

void MenuBarPopover::open(const QRect& icon, const QPoint& pointer)
{
    m_icon = icon;
    m_pointer = pointer;
    m_content->rebuild();
    fitContent();
    QScreen* screen = QGuiApplication::screenAt(icon.isValid() && !icon.isEmpty() ? icon.center() : pointer);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect workArea = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    setGeometry(placement(icon, pointer, size(), workArea));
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

void MenuBarPopover::fitContent()
{
    m_content->adjustSize();
    const QSize wanted = m_content->sizeHint().expandedTo(m_content->size());
    m_content->move(0, 0);
    if (size() != wanted) {
        resize(wanted);
        if (isVisible()) {
            QScreen* screen = this->screen();
            const QRect workArea = screen ? screen->availableGeometry() : geometry();
            setGeometry(placement(m_icon, m_pointer, wanted, workArea));
        }
    }
    m_backdrop->setGeometry(rect());
}

void MenuBarPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_backdrop->setGeometry(rect());
}

void MenuBarPopover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        performClose();
        return;
    }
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
    emit closed();
}

} // namespace plim
