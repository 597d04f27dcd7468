#pragma once

#include "model/Date.h"
#include "platform/ProcessId.h"

#include <QString>

#include <map>
#include <mutex>
#include <optional>

namespace plim {

// The start dates of processes, each read from /proc once while its process lives. An id names
// one process only until that process ends, so every date kept holds a pidfd of its process: a
// date whose process has ended is dropped, and the next question about the id reads whatever
// process holds it then. Dates of processes nobody asks about again are dropped when the next
// date is read. Where the kernel gives no pidfd, nothing is kept and every question reads /proc.
//
// Any thread.
class ProcessLaunchDates {
public:
    // `procRoot` is "/proc" on a running system; tests hand a folder of their own (the pidfds
    // still follow the real processes of those ids).
    explicit ProcessLaunchDates(QString procRoot = QStringLiteral("/proc"));
    ~ProcessLaunchDates();
    ProcessLaunchDates(const ProcessLaunchDates&) = delete;
    ProcessLaunchDates& operator=(const ProcessLaunchDates&) = delete;

    std::optional<Date> launchDate(ProcessId pid);

private:
    struct Kept {
        int pidfd = -1;
        Date date;
    };
    static bool hasEnded(int pidfd);
    void dropEnded();

    QString m_procRoot;
    std::mutex m_mutex;
    std::map<ProcessId, Kept> m_kept;
};

} // namespace plim
