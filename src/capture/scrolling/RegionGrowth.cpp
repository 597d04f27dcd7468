/*
 * Grows a rectangle over the frames it meets, testing them all against the original before any is
 * merged in.
 */
#include "capture/scrolling/RegionGrowth.h"

namespace plim::RegionGrowth {

Rect expand(const std::vector<Rect>& frames, const Rect& rect)
{
    std::vector<Rect> touching;
    for (const Rect& frame : frames) {
        if (frame.intersects(rect)) {
            touching.push_back(frame);
        }
    }
    Rect result = rect;
    for (const Rect& frame : touching) {
        result = result.unionWith(frame);
    }
    return result;
}

} // namespace plim::RegionGrowth
