#pragma once

#include "capture/scrolling/StripProbe.h"
#include "model/Point.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

class Accessibility;
class Clock;
class Scheduler;
class ScreenCapture;
class Workspace;

// Finds, once, what the autoscroll engine works on when a region is anchored at a point: the
// scrollable area under the point clipped to its screen (the viewport), a small element inside
// the content whose frame can be watched from tick to tick (the tracked element), and a strip
// probe on a narrow column of the viewport under the point.
//
// Threads: `probeScrollArea` runs synchronously on the caller's thread (a background task; it
// blocks on accessibility reads, each bounded by a 0.1 s messaging time-out, longer when the search
// is made again) and reads no state
// but its arguments. The facilities must outlive the call; the strip probe it makes needs the
// screen capture, scheduler and clock for as long as it lives.
class ScrollAreaProbe {
public:
    // A display in the accessibility space (origin top-left of the first screen, y down).
    struct ScreenEntry {
        std::uint32_t displayID = 0;
        Rect frame;

        bool operator==(const ScreenEntry&) const = default;
    };

    // What the probe hands to the engine.
    struct Found {
        std::optional<AXUIElement> element; // the tracked element, when one fits
        std::optional<Rect> elementFrame; // its frame, with it
        std::shared_ptr<StripProbe> stripProbe; // null without a screen or capture access
        Rect viewport;
    };

    // How far the searches go.
    static constexpr int ancestorLimit = 32;
    static constexpr int descentLimit = 40;
    static constexpr double messagingTimeout = 0.1;
    // A search for the viewport that met a read unanswered past its time-out is made again with
    // these longer ones, in turn; when every try ran out of time, none is found.
    static constexpr double retryTimeouts[] = { 0.3, 0.8 };
    // An ancestor this large a share of its window stands for the scrolled area.
    static constexpr double largeShare = 0.6;
    // The strip's width, centred on the point where the viewport allows.
    static constexpr double stripWidth = 48;

    ScrollAreaProbe(Accessibility& accessibility, const Workspace& workspace, ScreenCapture& screenCapture,
        Scheduler& scheduler, const Clock& clock);
    ScrollAreaProbe(const ScrollAreaProbe&) = delete;
    ScrollAreaProbe& operator=(const ScrollAreaProbe&) = delete;

    // Looks under `point` (accessibility space). None without accessibility trust, without an
    // element at the point, for an element of this program's own process (it never scrolls its own
    // windows), or when no viewport with height is found. `onSample` goes to the strip probe.
    std::optional<Found> probeScrollArea(Point point, const std::vector<ScreenEntry>& screens,
        StripProbe::Access captureAccess, StripProbe::SampleHandler onSample) const;

    // The strip for a viewport and a point: at most 48 pt wide, centred on the point's x where it
    // can be, never left of the viewport and, in a viewport at least 48 pt wide, never past its
    // right edge; the viewport's full height.
    static Rect stripRect(const Rect& viewport, Point point);

private:
    // The element at the point and the viewport around it, read through `accessibility` with
    // `timeout` on each call. `outside`: the element is of this program or its process unknown.
    struct Located {
        AXUIElement element;
        std::optional<Rect> viewport;
        bool outside = false;
    };
    std::optional<Located> locate(Accessibility& accessibility, Point point, double timeout) const;
    static std::optional<Rect> findViewport(
        Accessibility& accessibility, const AXUIElement& hit, const std::optional<Rect>& windowFrame);
    AXUIElement deepestAt(const AXUIElement& hit, Point point) const;

    Accessibility& m_accessibility;
    const Workspace& m_workspace;
    ScreenCapture& m_screenCapture;
    Scheduler& m_scheduler;
    const Clock& m_clock;
};

} // namespace plim
