#pragma once

#include <QString>

#include <functional>

namespace plim {

// What the popover shows of the update controller and asks of it. The controller arrives on its
// own; until it is wired every hook is empty, which reads as "updates not configured": no update
// notice and no "Check for Updates…" button.
struct MenuBarUpdates {
    enum class Kind { notConfigured, idle, readyToInstall };

    struct State {
        Kind kind = Kind::notConfigured;
        QString version; // the version text of a ready update, as the controller gives it
        bool canCheckForUpdates = false;
        bool operator==(const State&) const = default;
    };

    // The controller's state now.
    std::function<State()> state;
    // Installs the ready update now (the program restarts); empty while there is nothing to run.
    std::function<void()> installNow;
    // The user asked for a check (the program is brought to the front first).
    std::function<void()> checkForUpdates;

    State current() const { return state ? state() : State {}; }
};

} // namespace plim
