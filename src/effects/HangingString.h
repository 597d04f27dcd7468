#pragma once

#include "effects/EffectColor.h"
#include "model/Point.h"

#include <QPainterPath>

#include <memory>

namespace plim {

struct EffectsEnvironment;
class OverlayPanel;
class ShapeLayer;

// A thin curved line hanging between two points, like a string: the preview panel shows it
// after a plim. Each `show` replaces the string on screen with a new one in a fresh, small panel;
// the string stays until `hide`. It draws itself from the first point to the second, except
// under Reduce Motion. Points are in the screen space. Main thread only.
class HangingString {
public:
    // Room around the two ends for the curve's sag and overshoot.
    static constexpr double margin = 40;

    explicit HangingString(EffectsEnvironment& environment);
    ~HangingString();
    HangingString(const HangingString&) = delete;
    HangingString& operator=(const HangingString&) = delete;

    // The desktop's label colour until the owner sets its own.
    const EffectColor& color() const { return m_color; }
    void setColor(const EffectColor& color) { m_color = color; }

    void show(Point from, Point to);
    void hide();

    // The curve from `a` to `b` in panel coordinates.
    static QPainterPath stringPath(Point a, Point b);

    const OverlayPanel* panel() const { return m_panel.get(); }
    // The string's layer in the panel on screen; null without one.
    const ShapeLayer* stringLayer() const;

private:
    EffectsEnvironment& m_environment;
    EffectColor m_color;
    std::shared_ptr<OverlayPanel> m_panel;
};

} // namespace plim
