#pragma once

#include "platform/DesktopScrollSettings.h"

#include <array>

namespace plim::sim {

// The simulated desktop's scroll-direction settings: none for either device until a test sets
// one, as on a desktop that keeps no such setting. Reads are counted. Main thread only.
class SimDesktopScrollSettings final : public DesktopScrollSettings {
public:
    SimDesktopScrollSettings() = default;
    SimDesktopScrollSettings(const SimDesktopScrollSettings&) = delete;
    SimDesktopScrollSettings& operator=(const SimDesktopScrollSettings&) = delete;

    std::optional<bool> naturalScrolling(Device device) const override;

    void setNaturalScrolling(Device device, std::optional<bool> natural);
    int reads() const { return m_reads; }

private:
    static std::size_t index(Device device) { return device == Device::mouse ? 0 : 1; }

    std::array<std::optional<bool>, 2> m_natural {};
    mutable int m_reads = 0;
};

} // namespace plim::sim
