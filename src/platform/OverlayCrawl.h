#pragma once

namespace plim {

// A step of a crawl that the desktop shows from the frames it keeps for an overlay window: at
// `at` (the clock's uptime, in seconds) the window shows kept frame number `frame`.
struct OverlayCrawlStep {
    double at = 0;
    int frame = 0;
};

} // namespace plim
