#pragma once

#include "platform/Log.h"

#include <iostream>
#include <mutex>

namespace plim {

// The program's log: one line per message on standard error,
//   2024-05-01T09:30:00.123Z app.plim.Plim[capture] error: message
// with the time in UTC. Line breaks inside a message are written as "\n" so that one message
// stays one line. Thread-safe; lines are never interleaved.
class StderrLog final : public Log {
public:
    // `out` is standard error in the program; tests pass a string stream.
    explicit StderrLog(std::ostream& out = std::cerr, LogLevel minimumLevel = LogLevel::debug);
    StderrLog(const StderrLog&) = delete;
    StderrLog& operator=(const StderrLog&) = delete;

    void write(LogLevel level, const QString& category, const QString& message) override;

private:
    std::mutex m_mutex;
    std::ostream& m_out;
    LogLevel m_minimumLevel;
};

} // namespace plim
