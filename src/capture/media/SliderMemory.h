#pragma once

#include "capture/media/PlayerScan.h"
#include "capture/media/PlayerlessWindows.h"
#include "capture/media/RememberedSlider.h"
#include "platform/AXUIElement.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

class Scheduler;

// The seek-bar sliders of the last few windows with a player, most recent first, so that a later
// read finds a player's slider directly, even while the player hides its controls, and follows
// the window when it moves. Also the window the media follow-up handled last, which throttles it,
// and its last scan of a window for a player, which spares a plim made just after the aim the same
// scan, and the windows found without a player while their trees keep their shape.
// Lives for the whole run, never saved.
//
// Main thread only (asserted in debug builds), but for the playerless windows, which any thread
// may use.
class SliderMemory {
public:
    static constexpr std::size_t capacity = 4;

    // The player of a remembered window, moved with the window.
    struct RememberedMedia {
        std::size_t index = 0; // in records()
        AXUIElement slider;
        MediaObservation media;

        bool operator==(const RememberedMedia&) const = default;
    };

    explicit SliderMemory(Scheduler& scheduler);
    SliderMemory(const SliderMemory&) = delete;
    SliderMemory& operator=(const SliderMemory&) = delete;

    const std::vector<RememberedSlider>& records() const;

    // The first record of the window, when the window still has exactly the recorded size, its
    // player and seek-bar frames moved by as much as the window moved. None otherwise.
    std::optional<RememberedMedia> rememberedMedia(const AXUIElement& window, const Rect& windowFrame) const;
    // Whether a record marked verified names the slider.
    bool isVerified(const AXUIElement& slider) const;
    // Replaces the window's record with a new one at the front; the fifth record falls off the end.
    void remember(RememberedSlider record);
    void forget(std::size_t index);

    // Whether the window was handled by the follow-up less than a second before `now` (system
    // uptime); if not, it becomes the window handled last, at `now`.
    bool throttleFollowUp(const AXUIElement& window, double now);

    // The follow-up sends off a scan of the window for a player, at `startedAt` (system uptime); it
    // replaces the scan recorded before.
    std::shared_ptr<PlayerScan> beginPlayerScan(const AXUIElement& window, double startedAt);
    // The last scan, when it is of this window, began less than a second before `now` (the
    // follow-up scans a window no more often) and no slider was remembered for the window since.
    std::shared_ptr<const PlayerScan> recentPlayerScan(const AXUIElement& window, double now) const;

    // The windows searched for a player and found without one (any thread). A slider remembered for
    // a window takes it out.
    PlayerlessWindows& playerlessWindows() { return m_playerless; }

private:
    Scheduler& m_scheduler;
    PlayerlessWindows m_playerless;
    std::vector<RememberedSlider> m_records;
    std::optional<std::pair<AXUIElement, double>> m_lastMediaWindow;
    std::optional<std::pair<AXUIElement, std::shared_ptr<PlayerScan>>> m_playerScan;
};

} // namespace plim
