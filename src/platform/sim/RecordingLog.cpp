/*
 * Appends each message to a vector under a mutex and answers questions about it by scanning that
 * vector from the start. Readers take the same mutex and return copies or plain results, so what a
 * test holds is unaffected by later writes or by clear.
 */
#include "platform/sim/RecordingLog.h"

namespace plim::sim {

void RecordingLog::write(LogLevel level, const QString& category, const QString& message)
{
    std::lock_guard lock(m_mutex);
    m_entries.push_back(LogEntry { level, category, message });
}

std::vector<LogEntry> RecordingLog::entries() const
{
    std::lock_guard lock(m_mutex);
    return m_entries;
}

std::vector<LogEntry> RecordingLog::entries(const QString& category) const
{
    std::lock_guard lock(m_mutex);
    std::vector<LogEntry> found;
    for (const LogEntry& entry : m_entries) {
        if (entry.category == category) {
            found.push_back(entry);
        }
    }
    return found;
}

bool RecordingLog::contains(const QString& category, QStringView text, std::optional<LogLevel> level) const
{
    // No lock is taken here: count takes m_mutex, and a std::mutex must not be locked twice by one
    // thread.
    return count(category, text, level) > 0;
}

std::size_t RecordingLog::count(
    const QString& category, QStringView text, std::optional<LogLevel> level) const
{
    std::lock_guard lock(m_mutex);
    std::size_t found = 0;
    for (const LogEntry& entry : m_entries) {
        // The category must match exactly, while the text may stand anywhere in the message, with
        // case respected. Without a level, every level counts.
        if (entry.category == category && entry.message.contains(text) && (!level || entry.level == *level)) {
            ++found;
        }
    }
    return found;
}

bool RecordingLog::hasEntryAtOrAbove(LogLevel level) const
{
    std::lock_guard lock(m_mutex);
    for (const LogEntry& entry : m_entries) {
        // This relies on LogLevel's enumerators being declared in rising order of severity.
        if (entry.level >= level) {
            return true;
        }
    }
    return false;
}

void RecordingLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace plim::sim
