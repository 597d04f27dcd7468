#pragma once

#include "platform/Log.h"

#include <QString>

namespace plim::sim {

// One message as a RecordingLog kept it.
struct LogEntry {
    LogLevel level = LogLevel::notice;
    QString category;
    QString message;

    bool operator==(const LogEntry&) const = default;
};

} // namespace plim::sim
