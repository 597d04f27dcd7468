#pragma once

#include "platform/AXUIElement.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

// The last few windows read for a media player and found to hold none, each with the structure
// stamp of its application (Accessibility::structureStamp) read before that read began. While the
// stamp stays the same the window's tree kept its shape, so the search would find no player again
// and is left out; any change the application announces ends the record. Windows whose
// application gives no stamp are never recorded. Lives for the whole run, never saved.
// Thread-safe: the plims read on the main thread, the media follow-up in the background.
class PlayerlessWindows {
public:
    static constexpr std::size_t capacity = 8;

    // Whether the window was found without a player at this very stamp.
    bool isPlayerless(const AXUIElement& window, const std::optional<std::uint64_t>& stamp) const;
    // The window read whole (as far as the search's budget goes) without a player; the stamp is the
    // one read before the read began. Replaces the window's record; the oldest falls off past the
    // capacity.
    void notePlayerless(const AXUIElement& window, std::uint64_t stamp);
    // A player was seen in the window.
    void forget(const AXUIElement& window);

private:
    mutable std::mutex m_mutex;
    // Most recent first.
    std::vector<std::pair<AXUIElement, std::uint64_t>> m_windows;
};

} // namespace plim
