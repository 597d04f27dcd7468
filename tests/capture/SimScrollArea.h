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
// no frame at all.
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

    double offset() const { return m_offset; }

    // One pixel wheel event: a negative delta scrolls forward, as on the desktop.
    void wheel(double delta)
    {
        const double forward = -delta * gain * (reversed ? -1 : 1);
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
};

} // namespace plim::test
