/*
 * Lets a newly started process wait for the one it replaces: start() launches the program detached
 * with the old process id, waitTarget() checks and recovers that id from the command line, and
 * waitForExit() polls until it is gone.
 */
#include "app/control/Relaunch.h"

#include <QProcess>

#include <cerrno>
#include <cmath>
#include <csignal>

namespace plim::Relaunch {

QStringList arguments(ProcessId oldProcess)
{
    return { QString::fromLatin1(afterOption), QString::number(oldProcess) };
}

std::optional<ProcessId> waitTarget(const QStringList& arguments, ProcessId self)
{
    if (arguments.size() != 3 || arguments.at(1) != QLatin1String(afterOption)) {
        return std::nullopt;
    }
    const QString& digits = arguments.at(2);
    // Ten digits are enough for 2147483647, the largest id accepted below.
    if (digits.isEmpty() || digits.size() > 10) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok || value <= 0 || value > 0x7fffffff || ProcessId(value) == self) {
        return std::nullopt;
    }
    return ProcessId(value);
}

bool waitForExit(ProcessId process, const IsAlive& isAlive, const Sleep& sleep)
{
    const int polls = int(std::lround(maximumWait / pollInterval));
    for (int i = 0; i < polls; ++i) {
        if (!isAlive(process)) {
            return true;
        }
        sleep(pollInterval);
    }
    // One last look, since the process may have ended during the final sleep.
    return !isAlive(process);
}

bool processExists(ProcessId process)
{
    if (process <= 0) {
        return false;
    }
    // Signal 0 delivers nothing; EPERM still proves that the process exists.
    return ::kill(process, 0) == 0 || errno == EPERM;
}

bool start(const QString& program, ProcessId self)
{
    return QProcess::startDetached(program, arguments(self));
}

} // namespace plim::Relaunch
