#pragma once

#include "app/commenting/CommentEditing.h"
#include "app/commenting/EditorPanel.h"
#include "platform/Appearance.h"
#include "platform/ProcessId.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace plim {

class AimHighlight;
class Screens;
class Workspace;

// The floating comment editor: a new panel for every opening, placed beside the target, with the
// target outlined and captioned ("New comment", "Comment #3") while it is open. It takes the
// keyboard so the user can type at once, and gives it back to the application that had it when it
// closes. Save, Delete and Cancel close it before calling back, so a callback that opens the
// editor again gets a fresh one. Main thread.
class CommentEditorController final : public CommentEditing {
public:
    // `highlight` may be none (no outline); it, `screens` and `workspace` must outlive the
    // controller.
    CommentEditorController(
        const Screens& screens, Workspace& workspace, AimHighlight* highlight, Appearance appearance);
    ~CommentEditorController() override;
    CommentEditorController(const CommentEditorController&) = delete;
    CommentEditorController& operator=(const CommentEditorController&) = delete;

    void show(CommentEditorRequest request) override;
    void close() override;

    // The open panel; none while closed.
    EditorPanel* panel() const { return m_panel; }

private:
    void dismiss();

    const Screens& m_screens;
    Workspace& m_workspace;
    AimHighlight* m_highlight;
    Appearance m_appearance;
    QPointer<EditorPanel> m_panel;
    CommentEditorRequest m_request;
    // The application that had the keyboard before the editor took it.
    std::optional<ProcessId> m_returnTo;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
