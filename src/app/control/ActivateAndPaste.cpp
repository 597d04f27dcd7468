/*
 * Splits a paste into two turns of the main queue. run() asks for the activation and returns, and
 * pasteIfInFront() looks later at which application really came forward before it posts the key
 * events. Both routes report through the completion, which may be empty, and each checks that
 * before calling it.
 */
#include "app/control/ActivateAndPaste.h"

#include "platform/Accessibility.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

namespace plim {

ActivateAndPaste::ActivateAndPaste(
    Workspace& workspace, Accessibility& accessibility, EventSystem& eventSystem, Scheduler& scheduler)
    : m_workspace(workspace)
    , m_accessibility(accessibility)
    , m_eventSystem(eventSystem)
    , m_scheduler(scheduler)
{
}

void ActivateAndPaste::run(
    const std::optional<RunningApplication>& application, Paste paste, Completion completion)
{
    if (application) {
        m_workspace.activate(application->processIdentifier);
    }
    // The activation has been requested by now, so without a paste or the permission the
    // application still comes forward and the user can press Ctrl+V there.
    if (paste == Paste::no || !application || !m_accessibility.isProcessTrusted()) {
        m_scheduler.main().post([completion = std::move(completion)] {
            if (completion) {
                completion(Outcome::userMustPaste);
            }
        });
        return;
    }
    // Only the identifier goes into the delayed call: `application` is a reference, and what it
    // refers to may be gone when the wait ends.
    const ProcessId pid = application->processIdentifier;
    m_scheduler.main().postAfter(
        activationWait, [this, pid, completion = std::move(completion)] { pasteIfInFront(pid, completion); });
}

void ActivateAndPaste::pasteIfInFront(ProcessId pid, const Completion& completion)
{
    // The application may have been slow, or the user went elsewhere: a Ctrl+V must never land
    // in whatever happens to be in front instead.
    const std::optional<RunningApplication> front = m_workspace.frontmostApplication();
    Outcome outcome = Outcome::userMustPaste;
    if (front && front->processIdentifier == pid) {
        const bool down = m_eventSystem.postKeyEvent(pasteKeyCode, KeyDirection::down, EventFlag::control,
            EventSourceState::combinedSession, EventTapLocation::annotatedSession);
        const bool up = m_eventSystem.postKeyEvent(pasteKeyCode, KeyDirection::up, EventFlag::control,
            EventSourceState::combinedSession, EventTapLocation::annotatedSession);
        // One delivered event is enough: with down true and up false the answer is still posted,
        // since the key press may already have pasted.
        if (down || up) {
            outcome = Outcome::posted;
        }
    }
    if (completion) {
        completion(outcome);
    }
}

} // namespace plim
