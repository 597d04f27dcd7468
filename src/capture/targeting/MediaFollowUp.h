#pragma once

#include "capture/targeting/AimFollowUp.h"
#include "capture/elements/MediaObservation.h"
#include "model/Rect.h"

#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace plim {

class Accessibility;
class AimCache;
class Clock;
class EventSystem;
class MediaSliders;
class PlayerScan;
class PointerNudge;
class Scheduler;
class Screens;
class Sleeper;
class SliderMemory;
class WorkGate;
class Workspace;

// After every full aim read, and again while the pointer rests on what it described: learns, in
// the background, the seek-bar slider of the window under the pointer, so that a later read finds
// the player even while it hides its controls. At most once a second per window. When the read
// showed nothing over a window that shows an audio or video file, the pointer is nudged first so
// the player shows its controls, and the window is scanned up to 6 times, 40 ms apart. A single
// scan is recorded in the slider memory as it goes (PlayerScan), so that a plim made meanwhile
// takes its outcome instead of reading the window again.
//
// followUpAim, followUpReuse and the adoption of a slider run on the main thread; the window scan
// runs as background work and touches no shared state but its own PlayerScan (it hands a player
// to the main queue). The facilities must outlive the object. Work it posted that has not begun
// when it is destroyed never runs, and its destructor waits for a scan under way, which stops
// before its next attempt (at quit, the controllers that own it go while scans may be running).
class MediaFollowUp final : public AimFollowUp {
public:
    // Whether an address names an audio or video file (by its extension only).
    using MediaAddressTest = std::function<bool(const QUrl&)>;

    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const EventSystem& eventSystem;
        const Clock& clock;
        Scheduler& scheduler;
        Sleeper& sleeper;
        PointerNudge& nudge;
        MediaSliders& sliders;
        SliderMemory& memory;
        AimCache& cache;
        MediaAddressTest isMediaAddress;
    };

    explicit MediaFollowUp(Facilities facilities);
    ~MediaFollowUp() override;
    MediaFollowUp(const MediaFollowUp&) = delete;
    MediaFollowUp& operator=(const MediaFollowUp&) = delete;

    void followUpAim(Accessibility& reads, const AXUIElement& described, bool probeDocument,
        std::function<void()> callback, Point screenPoint) override;
    // Scans the window again (throttled as above) when the last scan was sent for this very
    // element: a plim made while the pointer rests on it then still finds the window's outcome
    // fresh. The window is the one found then; nothing is asked at once.
    void followUpReuse(const AXUIElement& described, std::function<void()> callback) override;

    // The look for hidden player controls of a read that found nothing to plim, made without
    // holding the caller: unless the pointer moved more than 2 pt away from the point, it is
    // nudged, and the window under the point is scanned in the background up to 6 times, 40 ms
    // apart (each 600 elements, 0.2 s). A player found is adopted as a follow-up's is, for the
    // next read to see. Main thread; the point in the screen space.
    void revealInBackground(Point screenPoint);

    // The background half: captures the window (600 elements, 0.2 s) up to `attempts` times and
    // hands the first player whose slider counts seconds to adoptSlider on the main queue. Ends
    // `scan`, when given, as playerless when the last capture read the window (as far as its bounds
    // let it) and showed no player at all.
    void scanWindowForPlayer(
        int attempts, const AXUIElement& window, std::function<void()> callback, PlayerScan* scan = nullptr);
    // The main-thread half: remembers the slider at the seek bar when it lies in the window,
    // empties the aim cache when it describes an element of that window, and calls back.
    void adoptSlider(const AXUIElement& window, const MediaObservation& media,
        const std::function<void()>& callback, const Rect& seekBar);

private:
    void sendScan(int attempts, const AXUIElement& window, std::function<void()> callback);

    // Posts `task` to the main queue, to run only if the object is still there then.
    void postToMain(std::function<void()> task);

    Facilities m_facilities;
    std::shared_ptr<WorkGate> m_work;
    // The element the last scan was sent for, with its window.
    std::optional<std::pair<AXUIElement, AXUIElement>> m_lastScanned;
    // The window whose last single scan ran out of time without meeting a player, with the
    // structure stamp of its application read before that scan. While the stamp stays the same,
    // another scan would read the same elements first and run out of time as well: the window is
    // not scanned again, and a plim takes the outcome of that scan as it would the next one's.
    std::optional<std::pair<AXUIElement, std::uint64_t>> m_lateScan;
};

} // namespace plim
