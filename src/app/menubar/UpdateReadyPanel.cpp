/*
 * Turns key and window events into three callbacks and leaves it to their owner to end the modal
 * run. The event filter consumes Return and Enter on the panel and its watched children, so
 * focused buttons do not see them, and m_stroke carries the state from press to release.
 */
#include "app/menubar/UpdateReadyPanel.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace plim {

UpdateReadyPanel::UpdateReadyPanel(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Update Available"));
    setAccessibleName(QStringLiteral("Update Available"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
}

void UpdateReadyPanel::watchDefaultKey()
{
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->installEventFilter(this);
    }
}

bool UpdateReadyPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress) {
        // A second press before the release is the key repeating: held, not a stroke.
        m_stroke = key->isAutoRepeat() || m_stroke != Stroke::none ? Stroke::repeated : Stroke::pressed;
        return true;
    }
    // Key repeat can send releases too, and these must not end the stroke. Press, repeat, real
    // release leaves `repeated`, so nothing runs; a release whose press went elsewhere finds
    // `none`.
    if (key->isAutoRepeat()) {
        return true;
    }
    const bool chosen = m_stroke == Stroke::pressed;
    m_stroke = Stroke::none;
    if (chosen && onDefault) {
        onDefault();
    }
    return true;
}

// The base method is not called, so without onCancel Escape leaves the panel open.
void UpdateReadyPanel::reject()
{
    // Escape: the dialog decides, and ends the modal run itself.
    if (onCancel) {
        onCancel();
    }
}

void UpdateReadyPanel::closeEvent(QCloseEvent* event)
{
    // QDialog's own handler would go through reject and so run onCancel instead.
    if (onClose) {
        onClose();
    }
    event->accept();
}

} // namespace plim
