#include "capture/elements/AXSwitchLedger.h"

#include <QHash>

#include <functional>

namespace plim {

std::size_t AXSwitchLedger::SwitchHash::operator()(const Switch& item) const
{
    std::size_t seed = std::hash<ProcessId>()(item.pid);
    seed = qHashMulti(seed, item.attribute);
    return qHashMulti(
        seed, item.launchDate.has_value(), item.launchDate ? item.launchDate->secondsSince1970 : 0.0);
}

} // namespace plim
