#pragma once

#include <mutex>
#include <optional>

namespace plim {

// The desktop's switch that makes toolkits build their accessibility trees: the session's
// "IsEnabled" status of the accessibility bus. The first turnOn() remembers what the switch was;
// restore() sets it back to that, once, if this program changed it. Thread-safe.
class AtspiToolkitSwitch {
public:
    AtspiToolkitSwitch() = default;
    AtspiToolkitSwitch(const AtspiToolkitSwitch&) = delete;
    AtspiToolkitSwitch& operator=(const AtspiToolkitSwitch&) = delete;

    // True when the switch is on afterwards.
    bool turnOn();
    void restore();

    // The switch as the session says now; none when it cannot be read.
    static std::optional<bool> isEnabled();
    static bool setEnabled(bool enabled);

private:
    std::mutex m_mutex;
    // What the switch was before this program turned it on; none while it has not.
    std::optional<bool> m_original;
};

} // namespace plim
