#pragma once

#include "platform/EventSystem.h"

#include <mutex>

namespace plim::sim {

// The pointer of the simulated desktop: where a test puts it. Thread-safe.
class SimEventSystem final : public EventSystem {
public:
    SimEventSystem() = default;
    SimEventSystem(const SimEventSystem&) = delete;
    SimEventSystem& operator=(const SimEventSystem&) = delete;

    std::optional<Point> pointerLocation() const override
    {
        std::lock_guard lock(m_mutex);
        return m_pointer;
    }

    // Accessibility space; absent plays an event system that cannot be asked.
    void setPointerLocation(std::optional<Point> location)
    {
        std::lock_guard lock(m_mutex);
        m_pointer = location;
    }

private:
    mutable std::mutex m_mutex;
    std::optional<Point> m_pointer = Point { 0, 0 };
};

} // namespace plim::sim
