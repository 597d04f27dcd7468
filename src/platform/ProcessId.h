#pragma once

#include <cstdint>

namespace plim {

// A process identifier as the desktop hands it out. Ids are reused once a process has ended, so
// on its own an id does not say which process is meant: pair it with the process's launch date
// (RunningApplication::launchDate) wherever that matters.
using ProcessId = std::int32_t;

} // namespace plim
