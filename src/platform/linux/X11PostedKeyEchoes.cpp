#include "platform/linux/X11PostedKeyEchoes.h"

#include <algorithm>

namespace plim {

void X11PostedKeyEchoes::expect(std::uint8_t keycode, bool down, Clock::time_point now)
{
    m_echoes.push_back(Echo { keycode, down, now });
}

bool X11PostedKeyEchoes::consume(std::uint8_t keycode, bool down, Clock::time_point now)
{
    while (!m_echoes.empty() && now - m_echoes.front().postedAt > lifetime) {
        m_echoes.pop_front();
    }
    // Only the oldest expected event of the key can come next: a key event in the other direction
    // is the user's, and leaves the expectation for the echo still on its way.
    const auto found = std::find_if(
        m_echoes.begin(), m_echoes.end(), [keycode](const Echo& echo) { return echo.keycode == keycode; });
    if (found == m_echoes.end() || found->down != down) {
        return false;
    }
    m_echoes.erase(found);
    return true;
}

} // namespace plim
