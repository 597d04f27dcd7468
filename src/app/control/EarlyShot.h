#pragma once

#include "capture/scrolling/RegionCapture.h"
#include "model/Rect.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

// The screenshot of a plim's target taken at the key press, before the accessibility read. It is
// used when the final picture rectangle hardly differs from the one at the key press (their
// overlap covers at least 80 % of their union); otherwise a fresh picture is taken. The grab is
// never cancelled: an unused one finishes and is dropped. Copies share the grab. Main thread.
class EarlyShot {
public:
    using Grab = RegionCapture::Captured;

    // `rect` as the aim controller gave it, not clipped to the screen.
    explicit EarlyShot(const Rect& rect);

    const Rect& rect() const { return m_rect; }

    // The grab's outcome (none when it failed); wakes every waiting reuse. Once only.
    void deliver(std::optional<Grab> grab) const;

    // `done` gets the grab when the early picture covers `finalRect`, else none; at once when that
    // is known, or when the grab finishes.
    void reuse(const Rect& finalRect, std::function<void(std::optional<Grab>)> done) const;

    static bool covers(const Rect& early, const Rect& finalRect);

private:
    struct State {
        bool finished = false;
        std::optional<Grab> grab;
        std::vector<std::function<void(std::optional<Grab>)>> waiting;
    };

    Rect m_rect;
    std::shared_ptr<State> m_state;
};

} // namespace plim
