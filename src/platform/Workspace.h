#pragma once

#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"

#include <optional>

namespace plim {

// The running applications of the desktop.
//
// Threads: every member may be called from any thread; answers are taken fresh at each call,
// synchronously, and nothing is cached for the caller. Nothing throws: what cannot be found is
// absent.
class Workspace {
public:
    virtual ~Workspace() = default;

    // This process's own id.
    virtual ProcessId currentProcessIdentifier() const = 0;

    // The application running as `pid`; absent when no application has that id. An application
    // that has just ended may still be answered, with isTerminated set.
    virtual std::optional<RunningApplication> runningApplication(ProcessId pid) const = 0;

    // The application that has the keyboard focus, when there is one.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
};

} // namespace plim
