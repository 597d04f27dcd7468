/*
 * Stores one optional direction for the mouse and one shared by every other device, counting each
 * read.
 */
#include "platform/sim/SimDesktopScrollSettings.h"

namespace plim::sim {

std::optional<bool> SimDesktopScrollSettings::naturalScrolling(Device device) const
{
    ++m_reads;
    return m_natural[index(device)];
}

void SimDesktopScrollSettings::setNaturalScrolling(Device device, std::optional<bool> natural)
{
    m_natural[index(device)] = natural;
}

} // namespace plim::sim
