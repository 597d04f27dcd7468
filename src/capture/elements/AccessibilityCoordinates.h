#pragma once

#include "model/Point.h"
#include "model/Rect.h"
#include "platform/EventSystem.h"
#include "platform/Screens.h"

#include <vector>

// Conversions between the two coordinate spaces: the accessibility space (origin top-left of the
// first screen, y down) and the screen space (origin bottom-left, y up). H, the first screen's
// frame height (0 without screens), is read afresh at every call.
namespace plim::AccessibilityTarget {

// A screen-space point in the accessibility space: (x, H - y).
Point axPoint(const Screens& screens, Point screenPoint);

// Where the pointer is, in the accessibility space; (0, 0) when the event system cannot say.
Point mouseLocation(const EventSystem& eventSystem);

// A rectangle of one space in the other: (minX, H - maxY, width, height). Its own inverse.
Rect flip(const Screens& screens, const Rect& rect);
// The same conversion, named for the direction a caller means.
inline Rect screenRect(const Screens& screens, const Rect& accessibilityRect)
{
    return flip(screens, accessibilityRect);
}
inline Rect appKitRect(const Screens& screens, const Rect& accessibilityRect)
{
    return flip(screens, accessibilityRect);
}

// The frames of blocks (anything with a `frame` in the accessibility space), in order, converted
// to the screen space with the given screen height.
template <typename Block> std::vector<Rect> flipFrames(const std::vector<Block>& blocks, double screenHeight)
{
    std::vector<Rect> frames;
    frames.reserve(blocks.size());
    for (const Block& block : blocks) {
        const Rect& frame = block.frame;
        frames.emplace_back(frame.minX(), screenHeight - frame.maxY(), frame.width(), frame.height());
    }
    return frames;
}

} // namespace plim::AccessibilityTarget
