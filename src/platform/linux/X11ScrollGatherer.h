#pragma once

#include <cstdint>

namespace plim {

// Turns scroll amounts into the whole wheel clicks an X11 desktop knows (buttons 4 to 7). Pixel
// amounts are gathered over successive calls, per axis, and a click goes out whenever a click's
// worth has come together; the remainder waits for the next call. A turn of direction drops the
// remainder of the other direction, so a reversal never needs to pay back pixels first.
class X11ScrollGatherer {
public:
    explicit X11ScrollGatherer(int pixelsPerClick = 40)
        : m_pixelsPerClick(pixelsPerClick > 0 ? pixelsPerClick : 1)
    {
    }

    // Whole clicks to send now: positive up (vertical) or left (horizontal).
    struct Clicks {
        std::int64_t vertical = 0;
        std::int64_t horizontal = 0;

        bool operator==(const Clicks&) const = default;
    };

    Clicks addPixels(std::int32_t vertical, std::int32_t horizontal);
    // Line amounts are clicks already; they leave the gathered pixels alone.
    static Clicks lines(std::int32_t vertical, std::int32_t horizontal) { return { vertical, horizontal }; }

    int pixelsPerClick() const { return m_pixelsPerClick; }

private:
    std::int64_t gather(std::int64_t& pending, std::int32_t amount) const;

    int m_pixelsPerClick;
    std::int64_t m_vertical = 0;
    std::int64_t m_horizontal = 0;
};

} // namespace plim
