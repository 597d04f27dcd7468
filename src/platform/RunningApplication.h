#pragma once

#include "model/Date.h"
#include "platform/ProcessId.h"

#include <QString>

#include <optional>

namespace plim {

// What the desktop tells about one running application (or one that has just ended).
struct RunningApplication {
    ProcessId processIdentifier = 0;
    // The desktop-file id (without ".desktop"), else the window class; absent when unknown.
    std::optional<QString> bundleIdentifier;
    // The name to show.
    std::optional<QString> localizedName;
    // Where the application is installed: its desktop file when it has one.
    std::optional<QString> bundlePath;
    // When the process started. A process id that the system gives again to a later process
    // comes with a later date, so (processIdentifier, launchDate) names one process.
    std::optional<Date> launchDate;
    bool isTerminated = false;
    // The program file the process runs, when it can be read.
    std::optional<QString> executablePath;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace plim
