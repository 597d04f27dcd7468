#pragma once

#include "app/menubar/UpdateReadyPanel.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class UpdateReadyView;
class Workspace;

// Offers a downloaded update: runs the update-ready panel modally and answers true when the user
// chose "Update & restart" (or pressed Return), false for the close button, Escape or closing the
// window. Only the first choice counts. After a false answer the application that was in front
// before is brought back; after a true one nothing is, as the program restarts.
//
// Main thread only. The workspace must outlive the dialog.
class UpdateReadyDialog final : public QObject {
    Q_OBJECT
public:
    UpdateReadyDialog(const QString& version, std::optional<QUrl> releaseNotesURL, Workspace& workspace);
    ~UpdateReadyDialog() override;

    bool runModal();

    // Tests drive the panel through these.
    UpdateReadyPanel& panel() { return *m_panel; }
    UpdateReadyView& view() { return *m_view; }
    // Called once the panel is on screen and the modal run has begun (tests act from here).
    std::function<void()> onShown;

private:
    void finish(bool restart);

    Workspace& m_workspace;
    std::unique_ptr<UpdateReadyPanel> m_panel;
    UpdateReadyView* m_view = nullptr;
    bool m_finished = false;
    bool m_restartRequested = false;
};

} // namespace plim
