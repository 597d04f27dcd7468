#include "app/menubar/UpdateReadyPanel.h"

#include <QCloseEvent>

namespace plim {

UpdateReadyPanel::UpdateReadyPanel(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setWindowTitle(QStringLiteral("Update Available"));
    setAccessibleName(QStringLiteral("Update Available"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowModality(Qt::ApplicationModal);
}

void UpdateReadyPanel::reject()
{
    // Escape: the dialog decides, and ends the modal run itself.
    if (onCancel) {
        onCancel();
    }
}

void UpdateReadyPanel::closeEvent(QCloseEvent* event)
{
    if (onClose) {
        onClose();
    }
    event->accept();
}

} // namespace plim
