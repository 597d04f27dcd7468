#pragma once

#include "capture/context/ContextBuilderObservationSource.h"
#include "model/Rect.h"

#include <optional>

namespace plim {

class Accessibility;
class Clock;
class LineNodeSource;
class Log;
class Screens;
class Sleeper;
class Workspace;
struct RegionReadingState;

// The observation of a plimmed region: its application, window, document and web page, the part
// of the region inside the window, and the window's tree clipped to the region; when the region
// was scrolled during the selection, also the text gathered across the scroll. Reuses a window
// snapshot the live region reading left in the shared state (at most 1.5 s old, whole unless the
// content scrolled, with every answer in), else reads one: of the part of the window in the region,
// or of the whole window when the content scrolled. However late the copy key comes after the
// drag, and however busy the machine, a read that is stale, cut short, missing answers or missing
// is made again, with more time, rather than give the user nothing.
//
// Main thread only (it uses the shared state). Synchronous: it blocks for the accessibility
// calls, each bounded by the caller's messaging time-out, for the settling wait after the last
// scroll move (through the Sleeper) and for a snapshot read of up to 0.8 s (up to 8.3 s in all
// when the application is too busy to answer the first reads whole). The only failure is
// AccessibilityTarget::Failure (notTrusted), thrown before anything is read.
class RegionObserver {
public:
    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const Clock& clock;
        Sleeper& sleeper;
        RegionReadingState& state;
        // Breaks text elements into their lines in snapshots; may be null.
        const LineNodeSource* lines = nullptr;
        // Told, at debug level, how a scrolled region's text was put together; may be null.
        Log* log = nullptr;
    };

    // The oldest cached snapshot an observation uses, and the deadline of its own read.
    static constexpr double maximumSnapshotAge = 1.5;
    static constexpr double captureDeadline = 0.8;
    // A read cut short before it reached any text of the region, or that missed answers or came
    // back with nothing, is made again for this long.
    static constexpr double lateCaptureDeadline = 2.5;
    // Each call asked again, and each call of that longer read, may take this long: the messaging
    // time-out given is meant for an application that answers at once.
    static constexpr double lateCallTimeout = 0.75;
    // The last read, where the longer one was not whole either: an application on a machine
    // loaded far past its cores (a build beside it) takes seconds over a window, and some of its
    // answers longer than the longer read's time-out.
    static constexpr double lastCaptureDeadline = 5.0;
    static constexpr double lastCallTimeout = 2.0;
    // The probe point keeps at least this far inside a scrolled window (or a quarter of it).
    static constexpr double probeMargin = 8;
    static constexpr int webAreaSearch = 64;

    explicit RegionObserver(Facilities facilities);
    RegionObserver(const RegionObserver&) = delete;
    RegionObserver& operator=(const RegionObserver&) = delete;

    // `focus` and `region` in the screen space; the focus, when given, takes the region's place
    // for the probe point and for clipping the capture and the gathered text. Frames of the result
    // are in the accessibility space.
    ContextBuilderObservationSource::RegionObservation observeRegion(
        const std::optional<Rect>& focus, const Rect& region, float messagingTimeout);

private:
    Facilities m_facilities;
};

} // namespace plim
