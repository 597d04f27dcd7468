#pragma once

#include <QString>

namespace plim {

// Levels of the system log, lowest first. `notice` is the platform's "default" level.
enum class LogLevel { debug, info, notice, error, fault };

const char* logLevelName(LogLevel level); // "debug", "info", "default", "error", "fault"

// The unified log: one subsystem, one category per area ("app", "capture", "aim", …).
// Messages are short lower-case phrases; arguments are formatted by the caller.
// Thread-safe: write() may be called from any thread.
class Log {
public:
    static constexpr const char* subsystem = "app.plim.Plim";

    virtual ~Log() = default;
    virtual void write(LogLevel level, const QString& category, const QString& message) = 0;
};

// A category bound to a log, the form services keep: `Logger m_log{log, "ingest"};`.
class Logger {
public:
    Logger(Log& log, QString category) : m_log(&log), m_category(std::move(category)) {}

    void debug(const QString& message) const { m_log->write(LogLevel::debug, m_category, message); }
    void info(const QString& message) const { m_log->write(LogLevel::info, m_category, message); }
    void notice(const QString& message) const { m_log->write(LogLevel::notice, m_category, message); }
    void error(const QString& message) const { m_log->write(LogLevel::error, m_category, message); }
    void fault(const QString& message) const { m_log->write(LogLevel::fault, m_category, message); }

    const QString& category() const { return m_category; }

private:
    Log* m_log;
    QString m_category;
};

} // namespace plim
