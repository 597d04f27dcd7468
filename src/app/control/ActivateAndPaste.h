#pragma once

#include "platform/RunningApplication.h"

#include <functional>
#include <optional>

namespace plim {

class Accessibility;
class EventSystem;
class Scheduler;
class Workspace;

// Brings an application to the front and, when asked and allowed, types Ctrl+V into it for the
// user. It writes nothing to the pasteboard: the caller has written it before. The history window
// delivers a chosen item with it, the two-step paster the text of a plim.
//
// Main thread. The answer comes through the completion on the main queue: at once (on a later
// turn) when no paste is wanted or possible, else after the 120 ms the application is given to
// come to the front. The facilities must outlive the pending answer; a caller that may be gone by
// then guards its completion itself.
class ActivateAndPaste {
public:
    enum class Paste { no, yes };
    enum class Outcome {
        userMustPaste, // nothing was posted
        posted, // Ctrl+V was posted (at least one of its two events)
    };
    using Completion = std::function<void(Outcome)>;

    static constexpr double activationWait = 0.12;
    static constexpr int pasteKeyCode = 9; // V

    ActivateAndPaste(
        Workspace& workspace, Accessibility& accessibility, EventSystem& eventSystem, Scheduler& scheduler);

    void run(const std::optional<RunningApplication>& application, Paste paste, Completion completion);

private:
    void pasteIfInFront(ProcessId pid, const Completion& completion);

    Workspace& m_workspace;
    Accessibility& m_accessibility;
    EventSystem& m_eventSystem;
    Scheduler& m_scheduler;
};

} // namespace plim
