/*
 * Finds the connection that belongs to a process and the unit a connection's toolkit counts text
 * in, through calls on the AtspiBus it is given. busNameOf builds on the other lookups: it walks
 * busNames and asks pidOf for each until one matches. The three tables share one mutex, which is
 * released before m_bus.call or m_bus.property waits for an answer, so a lookup checks, unlocks,
 * asks, and locks again to store.
 */
#include "platform/linux/AtspiApplications.h"

#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/ProcProcess.h"
#include "platform/linux/AtspiWire.h"

namespace plim {

AtspiApplications::AtspiApplications(AtspiBus& bus)
    : m_bus(bus)
{
}

std::vector<QString> AtspiApplications::busNames(AtspiBus::Deadline deadline)
{
    const AtspiBus::Reply reply = m_bus.call(QStringLiteral("org.a11y.atspi.Registry"),
        QLatin1String(AtspiElementRef::applicationPath), QStringLiteral("org.a11y.atspi.Accessible"),
        QStringLiteral("GetChildren"), {}, deadline);
    std::vector<QString> names;
    // A registry that fails to answer gives the same empty list as a desktop without applications,
    // so busNameOf then finds no connection.
    if (!reply.ok()) {
        return names;
    }
    for (const AtspiWire::ObjectPath& app : AtspiWire::objectPaths(reply.first())) {
        names.push_back(app.first);
    }
    return names;
}

std::optional<ProcessId> AtspiApplications::pidOf(const QString& busName, AtspiBus::Deadline deadline)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto known = m_pids.find(busName); known != m_pids.end()) {
            return *known;
        }
    }
    const AtspiBus::Reply reply = m_bus.call(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("GetConnectionUnixProcessID"), { busName }, deadline);
    if (!reply.ok()) {
        return std::nullopt;
    }
    const ProcessId pid = ProcessId(reply.first().toUInt());
    // Two callers that both missed the table would ask twice and store the same pid, which does no
    // harm.
    std::lock_guard lock(m_mutex);
    m_pids.insert(busName, pid);
    return pid;
}

std::optional<QString> AtspiApplications::busNameOf(ProcessId pid, AtspiBus::Deadline deadline)
{
    {
        std::lock_guard lock(m_mutex);
        // Believed while both the connection and the process are there: a process that ended
        // cannot be asked, and its number may come back with another.
        if (const auto known = m_connections.constFind(pid); known != m_connections.constEnd()
            && !m_bus.hasVanished(*known) && ProcProcess(pid).exists()) {
            return *known;
        }
    }
    for (const QString& name : busNames(deadline)) {
        if (m_bus.hasVanished(name)) {
            continue;
        }
        // An unanswered pidOf is an empty optional, which equals no pid, so that connection is
        // passed over. The mutex must not be held here: pidOf locks it itself, and std::mutex is
        // not recursive.
        if (pidOf(name, deadline) == pid) {
            std::lock_guard lock(m_mutex);
            m_connections.insert(pid, name);
            return name;
        }
    }
    std::lock_guard lock(m_mutex);
    // Nothing matched, so an entry disbelieved above goes too.
    m_connections.remove(pid);
    return std::nullopt;
}

AtspiTextOffsets::Unit AtspiApplications::textUnitOf(const QString& busName, AtspiBus::Deadline deadline)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto known = m_units.find(busName); known != m_units.end()) {
            return *known;
        }
    }
    const AtspiBus::Reply reply = m_bus.property(busName, QLatin1String(AtspiElementRef::applicationPath),
        QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"), deadline);
    if (!reply.ok()) {
        // Not remembered: the next request asks again.
        return AtspiTextOffsets::Unit::codePoints;
    }
    const bool qt = reply.first().toString() == QLatin1String("Qt");
    // GTK 4 answers positions in its windows' coordinates only; its version tells it from GTK 3.
    if (AtspiPlacing::windowCoordinatesOnly(reply.first().toString(), QStringLiteral("4"))) {
        // The literal 4 above asks whether this toolkit could be concerned at all, which spares
        // the others this second call. A version that does not come is noted as false.
        const AtspiBus::Reply version = m_bus.property(busName, QLatin1String(AtspiElementRef::applicationPath),
            QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("Version"), deadline);
        m_bus.placing().noteWindowCoordinates(busName,
            version.ok() && AtspiPlacing::windowCoordinatesOnly(reply.first().toString(), version.first().toString()));
    }
    const AtspiTextOffsets::Unit unit = qt ? AtspiTextOffsets::Unit::utf16Units : AtspiTextOffsets::Unit::codePoints;
    // Qt's bridge reads every Properties call as a Get and crashes on a GetAll.
    m_bus.noteReadsAll(busName, !qt);
    std::lock_guard lock(m_mutex);
    // Stored last: a hit at the top returns before the notes to m_bus, so the entry must not exist
    // until they are made.
    m_units.insert(busName, unit);
    return unit;
}

} // namespace plim
