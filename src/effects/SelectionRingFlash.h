#pragma once

#include "effects/EffectColor.h"
#include "model/Rect.h"

#include <memory>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;

// A rounded ring flashed over the rectangle that was just captured or commented, held for a
// moment and faded out. A new flash takes the previous one off the screen at once; the older
// fade then only finishes its own panel. The rectangle is in the screen space. Main thread only.
class SelectionRingFlash {
public:
    explicit SelectionRingFlash(EffectsEnvironment& environment);
    ~SelectionRingFlash();
    SelectionRingFlash(const SelectionRingFlash&) = delete;
    SelectionRingFlash& operator=(const SelectionRingFlash&) = delete;

    // Rings `rect` in `color` (resolved for the desktop's look now) and starts fading it out
    // `holdSeconds` later.
    void flash(const EffectColor& color, const Rect& rect, double holdSeconds);

    // The flash on screen or fading; null once the last one has faded.
    const OverlayPanel* panel() const { return m_panel.get(); }

private:
    EffectsEnvironment& m_environment;
    std::shared_ptr<OverlayPanel> m_panel;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace plim
