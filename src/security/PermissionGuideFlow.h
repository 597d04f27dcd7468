#pragma once

#include "model/Date.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "security/Permission.h"

#include <array>
#include <optional>
#include <variant>

namespace plim {

// The decisions of the permission guide, kept apart from its window and timers: which step
// comes first, how a step reacts to a status poll, where to go after a grant or a skip, which
// hint to show after how long, when to look at the hint again, whether the program must be
// relaunched, and where the panel goes. Every function answers from its arguments alone and may
// run on any thread.
//
// "Missing" permissions are the ones not granted; only Screen Recording can be skipped.
// Coordinates are screen coordinates: origin bottom left, y up.
class PermissionGuideFlow {
public:
    PermissionGuideFlow() = delete;

    // On the step of `permission`; `granted` once the permission is no longer missing.
    struct Step {
        Permission permission = Permission::accessibility;
        bool granted = false;
        bool operator==(const Step&) const = default;
    };
    // No step left.
    struct Done {
        bool operator==(const Done&) const = default;
    };
    using State = std::variant<Step, Done>;

    // The step's permission was granted and the guide goes on with `next`.
    struct GrantedNext {
        Permission next = Permission::accessibility;
        bool operator==(const GrantedNext&) const = default;
    };
    // First hint: drag the program into the permission's list in the settings.
    struct Drag {
        bool operator==(const Drag&) const = default;
    };
    // Second hint: turn the program's switch on in that list.
    struct TurnOn {
        bool operator==(const TurnOn&) const = default;
    };
    // Third hint: the switch seems on but has no effect (reset the entry, or quit and reopen).
    struct Restart {
        bool operator==(const Restart&) const = default;
    };
    // The step's permission was granted and no step is left.
    struct Granted {
        bool operator==(const Granted&) const = default;
    };
    using Instruction = std::variant<GrantedNext, Drag, TurnOn, Restart, Granted>;

    // How the guide learns of a step's permission. Looked for now and then, the hints go by the
    // time spent in the step: the user may be stuck somewhere the program cannot see. Announced
    // by the desktop, the program knows it is still off and keeps to the one hint that turns it
    // on, however long the step lasts.
    enum class Awareness { polled, announced };

    enum class Dock {
        inside, // inside the settings window, at its lower right corner
        fallback, // no settings window known: bottom centre of the screen
    };

    struct Placement {
        Rect frame;
        Dock dock = Dock::fallback;
        bool operator==(const Placement&) const = default;
    };

    static constexpr std::array<Permission, 2> order { Permission::accessibility,
        Permission::screenRecording };
    // Seconds between looks at a permission whose changes the desktop does not announce.
    static constexpr double pollInterval = 1;
    static constexpr double grantedDwell = 0.3; // seconds a grant is shown before moving on
    static constexpr double turnOnAfter = 4; // seconds into a step
    static constexpr double restartAfter = 15; // seconds into a step
    static constexpr double dockInset = 10; // from the window's right and bottom edges
    static constexpr double fallbackBottomMargin = 24; // above the visible bottom edge

    // The requested permission when it is missing, else the first missing one, else done.
    static State initialState(std::optional<Permission> requested, const PermissionSet& missing);

    // A step stays on its permission and notes whether it is granted now. Done comes back to
    // the first missing permission, leaving out a skipped Screen Recording (a skipped
    // Accessibility is not left out), so a permission revoked after the guide finished brings
    // its step back.
    static State refreshed(const State& state, const PermissionSet& missing, const PermissionSet& skipped);

    // The first permission after `finished` in order that is missing and not skipped, or done.
    static State advance(Permission finished, const PermissionSet& missing, const PermissionSet& skipped);

    // advance() from a granted step; any other state unchanged.
    static State advanceState(const State& state, const PermissionSet& missing, const PermissionSet& skipped);

    // None when done; for a granted step where it leads; otherwise, for a polled permission, the
    // hint for the time spent in the step (a negative time counts as the start), and for an
    // announced one the first hint.
    static std::optional<Instruction> instruction(const State& state, const PermissionSet& missing,
        const PermissionSet& skipped, Date stepEntered, Date now, Awareness awareness = Awareness::polled);

    // When the hint of an ungranted step changes next; none when it never will.
    static std::optional<Date> nextInstructionChange(
        const State& state, Date stepEntered, Date now, Awareness awareness = Awareness::polled);

    // True when Screen Recording was granted while the guide was open: that takes effect only
    // in a new process of the program.
    static bool needsRestart(bool screenRecordingGrantedAtOpen, const PermissionSet& missing);

    // Docked inside the lower right corner of the settings window when one is known, else at
    // the bottom centre of the screen; then moved into the visible frame (a panel larger than
    // it aligns to its left or bottom edge). The dock tells the rule, also after a move.
    static Placement placement(Size panel, std::optional<Rect> settingsWindow, const Rect& visibleFrame);

    // A window-list rectangle (origin top left of the first screen, y down) in screen
    // coordinates, for a first screen `screenHeight` high.
    static Rect flippedFrame(const Rect& rect, double screenHeight);
};

} // namespace plim
