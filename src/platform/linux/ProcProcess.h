#pragma once

#include "model/Date.h"
#include "platform/ProcessId.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace plim {

// What /proc tells about one process of this user's system. Each call reads afresh; nothing
// throws; what cannot be read (the process has ended, or belongs to someone who hides it) is
// absent.
class ProcProcess {
public:
    // `procRoot` is "/proc" on a running system; tests hand a folder of their own.
    explicit ProcProcess(ProcessId pid, QString procRoot = QStringLiteral("/proc"));

    bool exists() const;
    // The short name the kernel keeps (comm).
    std::optional<QString> name() const;
    std::optional<QString> executablePath() const;
    // When the process started: its start time in clock ticks after boot (stat, field 22) plus
    // the boot time (btime of stat).
    std::optional<Date> launchDate() const;
    // One variable of the environment the process started with.
    std::optional<QByteArray> environmentVariable(const QByteArray& name) const;

    // The start time field of a /proc/<pid>/stat line, in clock ticks; the command name in
    // parentheses may hold spaces and parentheses of its own.
    static std::optional<long long> startTicks(const QByteArray& statLine);

private:
    QString path(const char* entry) const;

    ProcessId m_pid;
    QString m_procRoot;
};

} // namespace plim
