/*
 * Answers questions about one process by reading its entries under the proc root again on each
 * call. Ids of zero or less are turned away before any read, and an entry that cannot be opened
 * gives an empty result. launchDate joins two sources: the process's own stat, parsed by
 * startTicks, and the system-wide stat, which holds the boot time.
 */
#include "platform/linux/ProcProcess.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace plim {

namespace {

// Small files of /proc report size 0: read until the end instead of by size.
std::optional<QByteArray> readAll(const QString& path, qint64 limit = 1 << 20)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Content longer than the limit is cut there without notice, at 1 MiB unless the caller asks
    // for less.
    return file.read(limit);
}

} // namespace

ProcProcess::ProcProcess(ProcessId pid, QString procRoot)
    : m_pid(pid)
    , m_procRoot(std::move(procRoot))
{
}

QString ProcProcess::path(const char* entry) const
{
    return m_procRoot + QLatin1Char('/') + QString::number(m_pid) + QLatin1Char('/') + QLatin1String(entry);
}

bool ProcProcess::exists() const
{
    // kill takes zero and negative ids as process groups, so they must not get that far.
    if (m_pid <= 0) {
        return false;
    }
    if (m_procRoot == QLatin1String("/proc")) {
        // Asked on every read of the pointed element: a signal that is never sent costs less
        // than a walk of /proc's paths. A process of another user exists all the same.
        return ::kill(m_pid, 0) == 0 || errno == EPERM;
    }
    return QFileInfo::exists(path("stat"));
}

std::optional<QString> ProcProcess::name() const
{
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const auto comm = readAll(path("comm"), 256);
    if (!comm) {
        return std::nullopt;
    }
    const QString name = QString::fromUtf8(comm->trimmed());
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

std::optional<QString> ProcProcess::executablePath() const
{
    if (m_pid <= 0) {
        return std::nullopt;
    }
    // The link's target comes back empty when it cannot be read, which counts as absent below.
    const QString target = QFileInfo(path("exe")).symLinkTarget();
    return target.isEmpty() ? std::nullopt : std::optional<QString>(target);
}

std::optional<long long> ProcProcess::startTicks(const QByteArray& statLine)
{
    // pid (comm) state ppid ...: the fields after the last ')' start with field 3.
    const qsizetype close = statLine.lastIndexOf(')');
    if (close < 0) {
        return std::nullopt;
    }
    const QList<QByteArray> fields = statLine.mid(close + 1).simplified().split(' ');
    constexpr int startTimeField = 22;
    constexpr int firstField = 3;
    // Field 3 sits at index 0 after the split, so field 22 is at index 19 and at least 20 fields
    // are needed.
    if (fields.size() <= startTimeField - firstField) {
        return std::nullopt;
    }
    bool ok = false;
    const long long ticks = fields[startTimeField - firstField].toLongLong(&ok);
    return ok && ticks >= 0 ? std::optional<long long>(ticks) : std::nullopt;
}

std::optional<Date> ProcProcess::launchDate() const
{
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const auto stat = readAll(path("stat"), 4096);
    const auto system = readAll(m_procRoot + QStringLiteral("/stat"));
    if (!stat || !system) {
        return std::nullopt;
    }
    const std::optional<long long> ticks = startTicks(*stat);
    std::optional<long long> bootSeconds;
    for (const QByteArray& line : system->split('\n')) {
        if (line.startsWith("btime ")) {
            bool ok = false;
            const long long value = line.mid(6).trimmed().toLongLong(&ok);
            if (ok) {
                bootSeconds = value;
            }
        }
    }
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ticks || !bootSeconds || ticksPerSecond <= 0) {
        return std::nullopt;
    }
    // Multiplying before dividing keeps the fraction of a second: at 100 ticks per second, 12345
    // ticks become 123450 ms, not 123000.
    return Date::fromMilliseconds(*bootSeconds * 1000 + *ticks * 1000 / ticksPerSecond);
}

std::optional<QByteArray> ProcProcess::environmentVariable(const QByteArray& name) const
{
    if (m_pid <= 0) {
        return std::nullopt;
    }
    const auto environment = readAll(path("environ"));
    if (!environment) {
        return std::nullopt;
    }
    // The equals sign is part of the match, so asking for PATH does not find PATHS=x. A variable
    // that is set but empty gives an empty array, not none.
    const QByteArray prefix = name + '=';
    for (const QByteArray& entry : environment->split('\0')) {
        if (entry.startsWith(prefix)) {
            return entry.mid(prefix.size());
        }
    }
    return std::nullopt;
}

} // namespace plim
