#include "platform/linux/X11ScrollGatherer.h"

namespace plim {

X11ScrollGatherer::Clicks X11ScrollGatherer::addPixels(std::int32_t vertical, std::int32_t horizontal)
{
    return { gather(m_vertical, vertical), gather(m_horizontal, horizontal) };
}

std::int64_t X11ScrollGatherer::gather(std::int64_t& pending, std::int32_t amount) const
{
    if (amount == 0) {
        return 0;
    }
    if ((pending > 0 && amount < 0) || (pending < 0 && amount > 0)) {
        pending = 0;
    }
    pending += amount;
    // Truncation toward zero keeps the remainder's sign the same as the direction.
    const std::int64_t clicks = pending / m_pixelsPerClick;
    pending -= clicks * m_pixelsPerClick;
    return clicks;
}

} // namespace plim
