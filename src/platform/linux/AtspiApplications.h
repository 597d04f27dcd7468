#pragma once

#include "platform/ProcessId.h"
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiTextOffsets.h"

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace plim {

// The applications on the accessibility bus: their connections as the registry lists them, the
// process behind each connection (asked of the bus, remembered, since a connection's name is never
// given out again) and the unit each counts its text offsets in (toolkits built on UTF-16 strings
// send those offsets as they are). The connection found for a process is remembered too, so that
// a hit test does not ask the registry for its whole list each time; it is looked up again once a
// call finds the connection gone (AtspiBus::hasVanished). Runs on the worker thread; the memory is
// guarded for tests.
class AtspiApplications {
public:
    explicit AtspiApplications(AtspiBus& bus);

    // The connections of the applications on the bus now.
    std::vector<QString> busNames(AtspiBus::Deadline deadline);
    std::optional<ProcessId> pidOf(const QString& busName, AtspiBus::Deadline deadline);
    // The connection of the process's application; none when it is not on the bus.
    std::optional<QString> busNameOf(ProcessId pid, AtspiBus::Deadline deadline);
    AtspiTextOffsets::Unit textUnitOf(const QString& busName, AtspiBus::Deadline deadline);

private:
    AtspiBus& m_bus;
    std::mutex m_mutex;
    QHash<QString, ProcessId> m_pids;
    QHash<ProcessId, QString> m_connections;
    QHash<QString, AtspiTextOffsets::Unit> m_units;
};

} // namespace plim
