#pragma once

#include "platform/ProcessId.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace plim {

// The decisions of the two-step paste: the text goes on the pasteboard first; when the user pastes
// it, the picture follows after a short delay and is pasted into the same place; then the whole
// capture (text and picture) is put back. A plain value told about events, each with the
// pasteboard's change count, the frontmost process and the uptime, answering with the driver's
// next action. It does no input or output and keeps no timers; its owner serialises all calls.
//
// The change count names our own content: any other write to the pasteboard before the first
// paste, during the countdown or during the restore wait cancels the sequence. Times are uptime
// seconds; the 300-second limit runs from arming throughout.
struct TwoStepPastePlan {
    static constexpr double defaultDelay = 0.3;
    static constexpr double restoreDelay = 0.5;
    static constexpr double maxAge = 300;
    static constexpr int pasteKeyCode = 9; // V
    static constexpr double minimumDelay = 0.1;
    static constexpr double maximumDelay = 2.0;

    // The text is on the pasteboard at `changeCount`, since `since`.
    struct Armed {
        std::int64_t changeCount = 0;
        double since = 0;
        bool operator==(const Armed&) const = default;
    };
    // The first paste went to process `pid`; count and time carried over from Armed.
    struct Countdown {
        std::int64_t changeCount = 0;
        double since = 0;
        ProcessId pid = 0;
        bool operator==(const Countdown&) const = default;
    };
    // The picture was written, giving `changeCount`, and is being pasted.
    struct Restoring {
        std::int64_t changeCount = 0;
        bool operator==(const Restoring&) const = default;
    };
    struct Idle {
        bool operator==(const Idle&) const = default;
    };
    using Stage = std::variant<Armed, Countdown, Restoring, Idle>;

    // Wait `after` seconds, then report countdownElapsed.
    struct StartCountdown {
        double after = 0;
        bool operator==(const StartCountdown&) const = default;
    };
    // Wait `seconds`, then report restoreDue.
    struct RestoreAfter {
        double seconds = 0;
        bool operator==(const RestoreAfter&) const = default;
    };
    struct NoAction {
        bool operator==(const NoAction&) const = default;
    };
    // Write the picture to the pasteboard and paste it.
    struct PasteImage {
        bool operator==(const PasteImage&) const = default;
    };
    // Write the whole capture, text and picture in one write, back to the pasteboard.
    struct RestoreFullPlim {
        bool operator==(const RestoreFullPlim&) const = default;
    };
    using Action = std::variant<StartCountdown, RestoreAfter, NoAction, PasteImage, RestoreFullPlim>;

    // The modifier keys held with the paste key, in the platform's vocabulary: `command` is Ctrl,
    // `control` is Super, `option` is Alt.
    struct Modifiers {
        int rawValue = 0;

        static constexpr int command = 1;
        static constexpr int shift = 2;
        static constexpr int option = 4;
        static constexpr int control = 8;

        bool operator==(const Modifiers&) const = default;
    };

    Stage stage = Idle {};
    double delay = defaultDelay; // seconds between the first paste and the picture's

    bool operator==(const TwoStepPastePlan&) const = default;

    // From any stage: a finite delay is clamped to 0.1…2.0 s, any other becomes 0.3 s.
    void arm(std::int64_t changeCount, double now, double requestedDelay);
    // Nothing pending; the delay stays.
    void reset() { stage = Idle {}; }
    bool isActive() const { return !std::holds_alternative<Idle>(stage); }
    bool isArmed() const { return std::holds_alternative<Armed>(stage); }

    // A key-down of `keyCode` seen while armed. Only a plain Ctrl+V (the command modifier alone)
    // that is not a repeat counts; anything else leaves the plan as it is.
    Action pasteKeyDown(int keyCode, Modifiers modifiers, bool isRepeat, std::int64_t changeCount,
        std::optional<ProcessId> frontmostPid, double now);
    // The program itself performed the first paste.
    Action pasteSent(std::int64_t changeCount, std::optional<ProcessId> frontmostPid, double now);
    Action countdownElapsed(std::int64_t changeCount, std::optional<ProcessId> frontmostPid, double now);
    Action pictureWritten(std::int64_t changeCount);
    Action restoreDue(std::int64_t changeCount);
    // Called periodically while active: drops the sequence once the pasteboard changed or, before
    // the picture was written, once the limit has passed.
    void tick(std::int64_t changeCount, double now);

private:
    Action beginCountdown(
        const Armed& armed, std::int64_t changeCount, std::optional<ProcessId> pid, double now);
};

} // namespace plim
