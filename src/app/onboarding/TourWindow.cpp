/*
 * Gives the tour a window that takes plain keys, can be dragged by its background and survives
 * closing. An event filter on the application catches arrows before the focused child does and
 * passes them to onArrow, while Return and Escape reach keyPressEvent() only if no child took
 * them. Escape and the close button both end in closeEvent(), which hides the window.
 */
#include "app/onboarding/TourWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace plim {

TourWindow::TourWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setWindowTitle(title);
    setAccessibleName(title);
    // The arrows are taken before the view with the focus sees them, as a window's own event
    // dispatch would: every key event of the program passes here first.
    qApp->installEventFilter(this);
}

TourWindow::~TourWindow()
{
    qApp->removeEventFilter(this);
}

// True means forward, false back, and none that this is no plain arrow. The keypad modifier is
// left out of the mask, because macOS sets it on arrow keys.
std::optional<bool> TourWindow::arrowStep(const QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress) {
        return std::nullopt;
    }
    const Qt::KeyboardModifiers held
        = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held != Qt::NoModifier) {
        return std::nullopt;
    }
    switch (event.key()) {
    case Qt::Key_Left:
        return false;
    case Qt::Key_Right:
        return true;
    default:
        return std::nullopt;
    }
}

bool TourWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter sees the whole program's events, so keys meant for other windows must pass on
        // untouched.
        if (widget != nullptr && widget->window() == this) {
            if (const std::optional<bool> forward = arrowStep(*static_cast<QKeyEvent*>(event))) {
                if (onArrow) {
                    onArrow(*forward);
                }
                // Consumed either way: no view of the window sees a plain arrow.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TourWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on the keypad carries the keypad modifier and still counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onReturn) {
        onReturn();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TourWindow::closeEvent(QCloseEvent* event)
{
    // Kept for the next opening.
    hide();
    // An ignored close event stops Qt from finishing the close, so the window and its contents
    // remain.
    event->ignore();
}

void TourWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Grabbed at (500, 300) with the frame at (400, 250), the offset is (100, 50); a move to
        // (520, 310) then puts the frame at (420, 260).
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void TourWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragOffset && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *m_dragOffset);
    }
    QWidget::mouseMoveEvent(event);
}

void TourWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset.reset();
    QWidget::mouseReleaseEvent(event);
}

} // namespace plim
