#pragma once

#include "capture/elements/AXNodeSnapshot.h"
#include "capture/elements/AXObservation.h"
#include "capture/media/AccessibilityPlayers.h"
#include "capture/targeting/AimCache.h"
#include "model/Point.h"
#include "platform/AXUIElement.h"
#include "platform/ProcessId.h"

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class Accessibility;
class AccessibilitySwitches;
class AXReadMemo;
class Clock;
class ContentRoleRules;
class MediaSliders;
class PlayerReveal;
class Screens;
class SliderMemory;
class Sleeper;
class Workspace;

// Everything a plim of an element needs from the application under the pointer, read in a fixed
// order with a bound on every step, so that a slow or unhelpful application costs a known time
// and still yields what was found before: the application, the selection of its focused element,
// the window, the element to describe with its text and frame, the web page around it, a media
// player near it with its playing position, and for a picture the link around it and its caption.
// When the first read calls for it and nudging the pointer makes a player show its controls, a
// second, deeper read replaces the first.
//
// One read asks each attribute of an element once: what its steps read twice (the frame, the role,
// the parents climbed) comes from what the read already has (MemoizedAccessibility), and after a
// wait for an application that was just switched on everything is asked afresh. A plim of the
// place where the aim found its element a moment before (aimAnswersKept), the pointer not moved
// since, takes the aim's hit test, and starts from what the aim's full read was told
// (AimCache::Entry::told) when that read was as recent.
//
// Main thread only (it reads the aim cache and uses the slider memory). Synchronous: it blocks for
// the accessibility calls (each bounded by the caller's messaging time-out), up to 4 waits of
// 0.12 s after switching an application on, the bounded captures, the slider checks, the wait
// for the media follow-up's scan of the window (at most 0.3 s after that scan began), and the
// nudge and window scans of a deeper read only where the first read speaks of a player; every
// wait goes through the Sleeper. The only failure is AccessibilityTarget::Failure (notTrusted),
// thrown before anything is read. Rectangles in the result are in the accessibility space.
class PointObserver {
public:
    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const Clock& clock;
        Sleeper& sleeper;
        AccessibilitySwitches& switches;
        const ContentRoleRules& roleRules;
        const AimCache& cache;
        MediaSliders& sliders;
        SliderMemory& memory;
        PlayerReveal& reveal;
        AccessibilityTarget::MediaAddressTest isMediaAddress;
        AccessibilityTarget::ContextItemTest hasContextItem;
        // Where the look for hidden player controls goes when nothing in the first read speaks of
        // a player (the element only gives nothing to plim): it must not hold the caller, and
        // serves the next read. Without it, that look is made here like any other.
        std::function<void(Point screenPoint)> revealLater;
    };

    enum class Depth { first, deeper };

    // How long after the aim found its element a plim of the same place takes the aim's hit test,
    // and after the aim's full read starts from what it was told, while the pointer stays there.
    static constexpr double aimAnswersKept = 1.0;

    explicit PointObserver(Facilities facilities);
    PointObserver(const PointObserver&) = delete;
    PointObserver& operator=(const PointObserver&) = delete;

    // `screenPoint` in the screen space. The context builder passes no target and 0.25 s.
    AXObservation observe(
        Point screenPoint, std::optional<ProcessId> target, bool reuseAim, float messagingTimeout);

    // The observation as observe() makes it without a target, but for the search for a media player
    // around the element and in its window where that search can only add a player to what is
    // there already: `rest` then makes it, with the deeper read a player may call for, and gives
    // the observation once more when it found a player, none when it found none. Main thread; `rest`
    // once, while the observer lives. Where the search could change more, it is made at once and
    // `rest` is empty.
    struct Staged {
        AXObservation observation;
        std::function<std::optional<AXObservation>()> rest;
    };
    Staged observeStaged(Point screenPoint, bool reuseAim, float messagingTimeout);

    AXObservation readObservation(Point screenPoint, std::optional<ProcessId> target, bool reuseAim,
        Depth depth, float messagingTimeout)
    {
        return readObservation(screenPoint, target, reuseAim, depth, messagingTimeout, nullptr);
    }

    // The element's fields, each read on its own; the value only when asked and never for a
    // password field.
    AXNodeSnapshot readNodeSnapshot(const AXUIElement& element, bool readValue);

private:
    struct Found;

    // With `later`, a first read whose media search can wait leaves it out and hands what it found
    // there.
    AXObservation readObservation(Point screenPoint, std::optional<ProcessId> target, bool reuseAim,
        Depth depth, float messagingTimeout, std::shared_ptr<Found>* later);
    // The deeper read a first observation calls for, when it calls for one.
    AXObservation deepen(AXObservation first, Point screenPoint, bool reuseAim, float messagingTimeout);
    bool mediaCanWait(const Found& found) const;

    // `ax` must remember what it answered (MemoizedAccessibility): the fields are asked together
    // first and then read one by one from that answer.
    static AXNodeSnapshot readNodeSnapshot(Accessibility& ax, const AXUIElement& element, bool readValue);
    void attachPlayer(Accessibility& ax, Found& found, Depth depth);
    // Whether the media follow-up's scan of the window, begun less than a second ago, read it
    // whole without a player; a scan still going is waited for, up to PlayerScan::longestWait
    // after its start.
    bool scannedWithoutPlayer(const AXUIElement& window);
    // The selection of the focused element, when it lies in the pointed application; where the
    // desktop tells no focused element, that of the pointed application `application` gives (null
    // without one), and where that tells none either and it is the front application, the hit
    // element's.
    void readSelection(Accessibility& ax, Found& found, const AXUIElement& systemWide,
        const std::function<const AXUIElement*()>& application);
    struct Points {
        Point screen;
        Point ax;
    };
    // The selection, the window and the element under the point with its text and fields: reads
    // only (made on the backend's thread where it can take them together), with the aim of the
    // last move as it stood before.
    void readPointed(Accessibility& ax, Found& found, const AXUIElement& systemWide, Points points,
        const std::shared_ptr<AXReadMemo>& read, const std::optional<AimCache::Entry>& last, bool reuseAim,
        float messagingTimeout);

    Facilities m_facilities;
};

} // namespace plim
