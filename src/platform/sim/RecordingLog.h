#pragma once

#include "platform/Log.h"
#include "platform/sim/LogEntry.h"

#include <QStringView>

#include <mutex>
#include <optional>
#include <vector>

namespace plim::sim {

// The log of the tests: keeps every message in order so a test can check what was logged.
// Thread-safe, like every Log.
class RecordingLog final : public Log {
public:
    RecordingLog() = default;
    RecordingLog(const RecordingLog&) = delete;
    RecordingLog& operator=(const RecordingLog&) = delete;

    void write(LogLevel level, const QString& category, const QString& message) override;

    std::vector<LogEntry> entries() const;
    std::vector<LogEntry> entries(const QString& category) const;

    // Whether a message of `category` contains `text` (at `level`, when given).
    bool contains(
        const QString& category, QStringView text, std::optional<LogLevel> level = std::nullopt) const;
    // How many messages of `category` contain `text` (at `level`, when given).
    std::size_t count(
        const QString& category, QStringView text, std::optional<LogLevel> level = std::nullopt) const;
    // Whether anything at `level` or above was logged, in any category.
    bool hasEntryAtOrAbove(LogLevel level) const;

    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
};

} // namespace plim::sim
