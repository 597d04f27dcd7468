#pragma once

#include "model/Date.h"
#include "platform/ProcessId.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <unordered_set>

namespace plim {

// The accessibility switches this program has turned on in other applications, kept so that
// they can be turned off again at quit.
struct AXSwitchLedger {
    // One attribute set to true in one process.
    struct Switch {
        ProcessId pid = 0;
        QString attribute; // "AXManualAccessibility", "AXEnhancedUserInterface"
        // When the process started: a process id handed out again later names another process,
        // which must not have a switch it never got turned off. Absent when the desktop did not
        // say.
        std::optional<Date> launchDate;

        bool operator==(const Switch&) const = default;
    };

    // Combines pid, then attribute, then the launch date.
    struct SwitchHash {
        std::size_t operator()(const Switch& item) const;
    };

    std::unordered_set<Switch, SwitchHash> switches;

    // As sets: the same switches in any order.
    bool operator==(const AXSwitchLedger&) const = default;
};

} // namespace plim
