#pragma once

#include "platform/Workspace.h"

#include <map>
#include <mutex>
#include <optional>

namespace plim::sim {

// The running applications of the simulated desktop. The simulated accessibility interface
// registers the applications of the desktops it loads here; tests may also add, end and focus
// applications directly. Thread-safe.
class SimWorkspace final : public Workspace {
public:
    static constexpr ProcessId defaultOwnProcessIdentifier = 4242;

    SimWorkspace() = default;
    SimWorkspace(const SimWorkspace&) = delete;
    SimWorkspace& operator=(const SimWorkspace&) = delete;

    ProcessId currentProcessIdentifier() const override;
    std::optional<RunningApplication> runningApplication(ProcessId pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;

    void setCurrentProcessIdentifier(ProcessId pid);
    // Adds the application, or replaces the one with its id (a later process that got the id).
    void launch(RunningApplication application);
    // The application stays known for a moment with isTerminated set, as a just-ended one does.
    void markTerminated(ProcessId pid);
    // The application is gone: nothing is known about its id any more.
    void quit(ProcessId pid);
    void setFrontmost(std::optional<ProcessId> pid);

private:
    mutable std::mutex m_mutex;
    ProcessId m_own = defaultOwnProcessIdentifier;
    std::map<ProcessId, RunningApplication> m_applications;
    std::optional<ProcessId> m_frontmost;
};

} // namespace plim::sim
