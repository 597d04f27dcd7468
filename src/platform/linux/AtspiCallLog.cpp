/*
 * Keeps a bounded queue of call records while recording is on. The mutex guards the queue and its
 * numbers, and the readers return copies, so a caller can go through them while calls are still
 * being appended.
 */
#include "platform/linux/AtspiCallLog.h"

namespace plim {

void AtspiCallLog::startRecording(std::size_t capacity)
{
    std::lock_guard lock(m_mutex);
    m_recording = true;
    m_capacity = capacity;
    m_dropped = 0;
    m_calls.clear();
}

// The dropped count stays readable until the next start or clear().
void AtspiCallLog::stopRecording()
{
    std::lock_guard lock(m_mutex);
    m_recording = false;
    m_calls.clear();
    m_calls.shrink_to_fit();
}

bool AtspiCallLog::isRecording() const
{
    return m_recording.load(std::memory_order_relaxed);
}

void AtspiCallLog::append(AtspiCallRecord record)
{
    if (!isRecording()) {
        return;
    }
    std::lock_guard lock(m_mutex);
    // Asked again under the lock, since recording may have stopped after the first look.
    if (!m_recording) {
        return;
    }
    // With capacity 2, a third call pushes out the first and dropped becomes 1. With capacity 0
    // there is nothing to push out, so the new call itself is counted as dropped.
    if (m_calls.size() >= m_capacity) {
        if (m_calls.empty()) {
            ++m_dropped;
            return;
        }
        m_calls.pop_front();
        ++m_dropped;
    }
    m_calls.push_back(std::move(record));
}

void AtspiCallLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
    m_dropped = 0;
}

std::vector<AtspiCallRecord> AtspiCallLog::calls() const
{
    std::lock_guard lock(m_mutex);
    return std::vector<AtspiCallRecord>(m_calls.begin(), m_calls.end());
}

std::vector<AtspiCallRecord> AtspiCallLog::callsOn(const QString& busName, const QString& path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<AtspiCallRecord> found;
    for (const AtspiCallRecord& call : m_calls) {
        if (call.busName == busName && call.path == path) {
            found.push_back(call);
        }
    }
    return found;
}

std::size_t AtspiCallLog::dropped() const
{
    std::lock_guard lock(m_mutex);
    return m_dropped;
}

} // namespace plim
