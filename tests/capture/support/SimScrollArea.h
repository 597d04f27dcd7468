#pragma once

#include "model/Rect.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace plim::test {

// A scroll area of another application as the autoscroll engine meets it: wheel deltas move the
// content by `gain` points per posted point (the way a real application's acceleration or
// multiplier would), a page that ends stops at its end, an application may scroll the other way
// round, and the element inside the content that the engine watches may jump (relayout) or give
// no frame at all. On a desktop whose wheel goes in whole clicks the pixels are gathered into
// clicks, as that desktop does, and each click moves the content by the application's own measure.
//
// Offsets: how far the content has scrolled forward (up on screen) from where it started.
class SimScrollArea {
public:
    // Content points moved per wheel point.
    double gain = 1;
    // The application scrolls backward for the delta that moves others forward.
    bool reversed = false;
    // The content's scroll range.
    double minOffset = -1e9;
    double maxOffset = 1e9;
    // The watched element, at offset 0 (accessibility space).
    Rect elementAtStart { 100, 400, 300, 20 };
    // While set, the element answers no frame.
    bool frameless = false;
    // Whole clicks: the wheel pixels that make one, and the content points one click moves.
    std::optional<double> clickPixels;
    double perClick = 0;

    double offset() const { return m_offset; }

    // One pixel wheel event: a negative delta scrolls forward, as on the desktop.
    void wheel(double delta)
    {
        double moved = delta * gain;
        if (clickPixels) {
            if (m_gathered * delta < 0) {
                m_gathered = 0;
            }
            m_gathered += delta;
            const double clicks = std::trunc(m_gathered / *clickPixels);
            m_gathered -= clicks * *clickPixels;
            moved = clicks * perClick;
        }
        const double forward = -moved * (reversed ? -1 : 1);
        m_offset = std::clamp(m_offset + forward, minOffset, maxOffset);
    }

    // The element moves with the content; a relayout moves it once more by `by`.
    void jump(double by) { m_jump += by; }

    std::optional<Rect> frame() const
    {
        if (frameless) {
            return std::nullopt;
        }
        return elementAtStart.offsetBy(0, -m_offset + m_jump);
    }

private:
    double m_offset = 0;
    double m_jump = 0;
    double m_gathered = 0;
};

} // namespace plim::test
