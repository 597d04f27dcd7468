#pragma once

#include "platform/Screens.h"

#include <mutex>

namespace plim::sim {

// The displays of the simulated desktop: one 1440 x 900 pt screen with a 25 pt panel at the
// top and two pixels per point, unless a test sets others. Thread-safe.
class SimScreens final : public Screens {
public:
    static Screen standardScreen() { return Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 }; }

    SimScreens() = default;
    SimScreens(const SimScreens&) = delete;
    SimScreens& operator=(const SimScreens&) = delete;

    std::vector<Screen> screens() const override
    {
        std::lock_guard lock(m_mutex);
        return m_screens;
    }

    void setScreens(std::vector<Screen> screens)
    {
        std::lock_guard lock(m_mutex);
        m_screens = std::move(screens);
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Screen> m_screens { standardScreen() };
};

} // namespace plim::sim
