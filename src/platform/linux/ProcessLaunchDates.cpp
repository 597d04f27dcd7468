#include "platform/linux/ProcessLaunchDates.h"

#include "platform/linux/ProcProcess.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plim {

namespace {

int openPidfd(ProcessId pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

} // namespace

ProcessLaunchDates::ProcessLaunchDates(QString procRoot)
    : m_procRoot(std::move(procRoot))
{
}

ProcessLaunchDates::~ProcessLaunchDates()
{
    for (const auto& [pid, kept] : m_kept) {
        ::close(kept.pidfd);
    }
}

bool ProcessLaunchDates::hasEnded(int pidfd)
{
    // A pidfd becomes readable when its process ends; it never names a later process.
    pollfd watched { pidfd, POLLIN, 0 };
    return ::poll(&watched, 1, 0) != 0;
}

void ProcessLaunchDates::dropEnded()
{
    for (auto each = m_kept.begin(); each != m_kept.end();) {
        if (hasEnded(each->second.pidfd)) {
            ::close(each->second.pidfd);
            each = m_kept.erase(each);
        } else {
            ++each;
        }
    }
}

std::optional<Date> ProcessLaunchDates::launchDate(ProcessId pid)
{
    if (pid <= 0) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    if (const auto found = m_kept.find(pid); found != m_kept.end()) {
        if (!hasEnded(found->second.pidfd)) {
            return found->second.date;
        }
        ::close(found->second.pidfd);
        m_kept.erase(found);
    }
    dropEnded();
    // The pidfd first: a date read after it belongs to its process or, if that one ended in
    // between, to a later one, and then the pidfd already says so at the next question.
    const int pidfd = openPidfd(pid);
    const std::optional<Date> date = ProcProcess(pid, m_procRoot).launchDate();
    if (pidfd < 0) {
        return date;
    }
    if (!date) {
        ::close(pidfd);
        return std::nullopt;
    }
    m_kept.emplace(pid, Kept { pidfd, *date });
    return date;
}

} // namespace plim
