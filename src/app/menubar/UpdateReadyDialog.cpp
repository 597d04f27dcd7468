/*
 * Connects the update panel and its view so that the buttons, keys and window close all end in
 * finish, which records the first answer and ends the modal run. The constructor builds the
 * content; runModal shows it, blocks until there is an answer, and then hands the focus back if
 * the answer was no. The answer is not reset, so a further runModal returns it without showing the
 * panel.
 */
#include "app/menubar/UpdateReadyDialog.h"

#include "app/kit/PaperButton.h"
#include "app/menubar/UpdateReadyView.h"
#include "platform/Workspace.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace plim {

UpdateReadyDialog::UpdateReadyDialog(const QString& version, std::optional<QUrl> releaseNotesURL, Workspace& workspace)
    : m_workspace(workspace)
    , m_panel(std::make_unique<UpdateReadyPanel>())
{
    // The callbacks hold a guarded pointer, so one that fires after the dialog is destroyed does
    // nothing.
    QPointer<UpdateReadyDialog> self(this);
    m_panel->onCancel = [self] {
        if (self) {
            self->finish(false);
        }
    };
    m_panel->onClose = [self] {
        if (self) {
            self->finish(false);
        }
    };
    m_view = new UpdateReadyView(
        version, std::move(releaseNotesURL),
        [self] {
            if (self) {
                self->finish(true);
            }
        },
        [self] {
            if (self) {
                self->finish(false);
            }
        },
        [this](const QUrl& url) { m_workspace.openURL(url); }, m_panel.get());
    m_panel->onDefault = [self] {
        if (self) {
            self->finish(true);
        }
    };
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Must follow the adding of the view, since only widgets already inside the panel are watched.
    m_panel->watchDefaultKey();
    m_panel->adjustSize();
    m_panel->setFixedSize(m_panel->sizeHint());
}

UpdateReadyDialog::~UpdateReadyDialog() = default;

bool UpdateReadyDialog::runModal()
{
    // Has to be read before this program activates itself, or it would name this program.
    const auto previous = m_workspace.frontmostApplication();
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        m_panel->move(area.center() - QPoint(m_panel->width() / 2, m_panel->height() / 2));
    }
    m_workspace.activate(m_workspace.currentProcessIdentifier());
    if (onShown) {
        // Queued so that it runs from the event loop that exec starts, not before the panel is
        // shown.
        QMetaObject::invokeMethod(this, [this] { onShown(); }, Qt::QueuedConnection);
    }
    m_view->restartButton()->setFocus();
    // An answer given before the run must skip exec, as nothing would be left to end it.
    if (!m_finished) {
        m_panel->show();
        m_panel->raise();
        m_panel->activateWindow();
        m_panel->exec();
    }
    m_panel->onClose = nullptr;
    m_panel->hide();
    if (!m_restartRequested && previous && previous->processIdentifier != m_workspace.currentProcessIdentifier()) {
        m_workspace.activate(previous->processIdentifier);
    }
    return m_restartRequested;
}

void UpdateReadyDialog::finish(bool restart)
{
    if (m_finished) {
        return;
    }
    // Set before done, so a callback fired while the panel closes cannot change the answer.
    m_finished = true;
    m_restartRequested = restart;
    m_panel->done(restart ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace plim
