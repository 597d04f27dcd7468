#include "platform/sim/SimWorkspace.h"

namespace plim::sim {

ProcessId SimWorkspace::currentProcessIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_own;
}

std::optional<RunningApplication> SimWorkspace::runningApplication(ProcessId pid) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_applications.find(pid);
    if (found == m_applications.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const
{
    std::lock_guard lock(m_mutex);
    if (!m_frontmost) {
        return std::nullopt;
    }
    const auto found = m_applications.find(*m_frontmost);
    if (found == m_applications.end()) {
        return std::nullopt;
    }
    return found->second;
}

void SimWorkspace::setCurrentProcessIdentifier(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    m_own = pid;
}

void SimWorkspace::launch(RunningApplication application)
{
    std::lock_guard lock(m_mutex);
    const ProcessId pid = application.processIdentifier;
    m_applications.insert_or_assign(pid, std::move(application));
}

void SimWorkspace::markTerminated(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    if (const auto found = m_applications.find(pid); found != m_applications.end()) {
        found->second.isTerminated = true;
    }
}

void SimWorkspace::quit(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    m_applications.erase(pid);
    if (m_frontmost == pid) {
        m_frontmost.reset();
    }
}

void SimWorkspace::setFrontmost(std::optional<ProcessId> pid)
{
    std::lock_guard lock(m_mutex);
    m_frontmost = pid;
}

} // namespace plim::sim
