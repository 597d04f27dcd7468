#pragma once

#include "platform/ProcessId.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plim {

// Starting the program again after this process has ended (the permission guide asks for it once
// the user changed the Accessibility permission). No shell and no text built from a path is
// involved: the program is started by its path and an argument list, and the new process itself
// waits, for a bounded time, until the old one is gone before it takes the instance lock.
namespace Relaunch {

// The one argument the program understands, followed by the old process's decimal id.
inline constexpr const char* afterOption = "--relaunch-after";
// How long a new process waits for the old one, and how often it looks.
inline constexpr double maximumWait = 10.0;
inline constexpr double pollInterval = 0.1;

// What the new process is started with (the program itself is not part of it).
QStringList arguments(ProcessId oldProcess);

// The process to wait for, when `arguments` (argv, program first) are exactly the program,
// the option and a positive decimal process id of another process than `self`; none otherwise:
// anything else on the command line is ignored.
std::optional<ProcessId> waitTarget(const QStringList& arguments, ProcessId self);

using IsAlive = std::function<bool(ProcessId)>;
using Sleep = std::function<void(double seconds)>;

// Polls `isAlive` every pollInterval until the process is gone, at most maximumWait seconds in
// all; answers whether it went.
bool waitForExit(ProcessId process, const IsAlive& isAlive, const Sleep& sleep);

// Whether a process with the id exists (kill with signal 0; a process of another user counts).
bool processExists(ProcessId process);

// Starts `program` detached with arguments(self). False when it could not be started.
bool start(const QString& program, ProcessId self);

} // namespace Relaunch

} // namespace plim
