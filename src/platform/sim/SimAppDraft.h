#pragma once

#include "model/Date.h"
#include "platform/ProcessId.h"
#include "platform/sim/SimElementDraft.h"

#include <QString>

#include <optional>

namespace plim::sim {

// One application of a desktop description: its process and its application element (whose
// children are its windows and menus).
struct SimAppDraft {
    ProcessId pid = 0;
    std::optional<QString> name;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> bundlePath;
    // Seconds since 1970; the clock's current time when absent.
    std::optional<Date> launchDate;
    // Every call to the application waits out its full messaging time-out and fails.
    bool hung = false;
    // Virtual seconds each call to the application takes.
    double callCost = 0;
    SimElementDraft element;
};

} // namespace plim::sim
