#pragma once

#include "effects/EffectColor.h"
#include "model/Point.h"
#include "platform/Scheduler.h"

#include <memory>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;

// The press ripple at the pointer when a plim completes: one or two expanding rings and a small
// dot, gone within a quarter of a second. Under Reduce Motion it is one ring that only fades.
// A new ripple cuts off the one running; only the newest ripple's end hides the panel. One panel
// serves every ripple. Points are in the screen space. Main thread only.
class CursorHalo {
public:
    // One ring of a ripple: when it starts after the ripple and how thick it is drawn.
    struct Ring {
        double delay = 0;
        double lineWidth = 0;

        bool operator==(const Ring&) const = default;
    };

    static constexpr double diameter = 52;
    // The panel leaves room for the rings' growth.
    static constexpr double panelSide = diameter * 1.8;
    static constexpr double dotDiameter = 10;

    explicit CursorHalo(EffectsEnvironment& environment);
    ~CursorHalo();
    CursorHalo(const CursorHalo&) = delete;
    CursorHalo& operator=(const CursorHalo&) = delete;

    // Kept equal to the user's setting by the service container.
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool enabled) { m_isEnabled = enabled; }
    const EffectColor& color() const { return m_color; }
    void setColor(const EffectColor& color) { m_color = color; }

    void ripple(Point point);

    // The rings of one ripple, for the motion wish at that moment.
    static std::vector<Ring> rings(bool reduceMotion);

    const OverlayPanel* panel() const { return m_panel.get(); }
    int generation() const { return m_generation; }

private:
    void finish(int generation);

    EffectsEnvironment& m_environment;
    bool m_isEnabled = true;
    EffectColor m_color;
    std::shared_ptr<OverlayPanel> m_panel;
    int m_generation = 0;
    std::shared_ptr<char> m_alive = std::make_shared<char>();
};

} // namespace plim
