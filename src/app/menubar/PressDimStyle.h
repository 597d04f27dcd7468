#pragma once

namespace plim {

// How every clickable piece of the popover answers a press: its whole label drawn at 80 %
// opacity until released, nothing else changes and nothing animates.
struct PressDimStyle {
    static constexpr double pressedOpacity = 0.8;

    static constexpr double opacity(bool pressed) { return pressed ? pressedOpacity : 1.0; }
};

} // namespace plim
