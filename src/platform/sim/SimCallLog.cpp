/*
 * Keeps the calls in one vector and answers each question by walking it from the oldest call under
 * the mutex. Results are copies, so a caller can go on reading one while other threads append or
 * clear. The mutex is not recursive, so a method here must not call another that locks it.
 */
#include "platform/sim/SimCallLog.h"

namespace plim::sim {

void SimCallLog::append(SimAccessibilityCall call)
{
    std::lock_guard lock(m_mutex);
    m_calls.push_back(std::move(call));
}

void SimCallLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::vector<SimAccessibilityCall> SimCallLog::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<SimAccessibilityCall> SimCallLog::callsOn(const QString& element) const
{
    std::lock_guard lock(m_mutex);
    std::vector<SimAccessibilityCall> out;
    for (const SimAccessibilityCall& call : m_calls) {
        if (call.element == element) {
            out.push_back(call);
        }
    }
    return out;
}

std::vector<SimAccessibilityCall> SimCallLog::calls(SimAccessibilityCall::Operation operation) const
{
    std::lock_guard lock(m_mutex);
    std::vector<SimAccessibilityCall> out;
    for (const SimAccessibilityCall& call : m_calls) {
        if (call.operation == operation) {
            out.push_back(call);
        }
    }
    return out;
}

// Writes drop out through isRead(), and contains() keeps the first mention: a read of AXTitle,
// then a batch of AXRole and AXTitle, gives AXTitle, AXRole.
QStringList SimCallLog::attributesAsked(const QString& element) const
{
    std::lock_guard lock(m_mutex);
    QStringList out;
    for (const SimAccessibilityCall& call : m_calls) {
        if (call.element != element || !call.isRead()) {
            continue;
        }
        for (const QString& attribute : call.attributes) {
            if (!out.contains(attribute)) {
                out.append(attribute);
            }
        }
    }
    return out;
}

// Counts calls, not mentions, so an attribute listed twice in one batch adds 1; a write adds
// nothing.
std::size_t SimCallLog::readCount(const QString& element, const QString& attribute) const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const SimAccessibilityCall& call : m_calls) {
        if (call.element == element && call.isRead() && call.attributes.contains(attribute)) {
            ++count;
        }
    }
    return count;
}

// Unlike readCount, this includes writes, and a call counts whatever its result was.
std::size_t SimCallLog::elementCallCount() const
{
    std::lock_guard lock(m_mutex);
    std::size_t count = 0;
    for (const SimAccessibilityCall& call : m_calls) {
        using Op = SimAccessibilityCall::Operation;
        if (call.operation != Op::isProcessTrusted && call.operation != Op::createSystemWide
            && call.operation != Op::createApplication) {
            ++count;
        }
    }
    return count;
}

} // namespace plim::sim
