#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/elements/AXObservation.h"
#include "model/Point.h"
#include "model/Rect.h"

#include <functional>
#include <optional>

namespace plim {

// What the context builder asks of accessibility targeting: one read of the element at a point,
// one read of a screen region. The program hands it the observation of accessibility targeting;
// tests hand it prepared observations.
//
// Both reads block the caller while the other application answers (each message waits at most
// `messagingTimeout` seconds) and run on the caller's thread. Neither throws.
class ContextBuilderObservationSource {
public:
    // A region read: the observation (whose regionText may already hold the region's text) and
    // the window's tree clipped to the region, when it could be captured.
    struct RegionObservation {
        AXObservation observation;
        std::optional<AXCapture> capture;
        bool operator==(const RegionObservation&) const = default;
    };

    virtual ~ContextBuilderObservationSource() = default;

    // The element at `point` (passed on as the builder received it), read without a target
    // process. `preferAimed` lets the read reuse the element of the last aim read while the
    // point still lies in its frame. None when this process is not trusted for accessibility.
    virtual std::optional<AXObservation> observe(Point point, bool preferAimed, float messagingTimeout) = 0;

    // The element at `point` as observe() reads it, but for what may wait until the plim is on the
    // clipboard (the search for a media player): `rest`, when set, makes it on the caller's thread
    // and gives the observation again when that changed it, none otherwise. By default all is read
    // at once.
    struct Staged {
        std::optional<AXObservation> observation;
        std::function<std::optional<AXObservation>()> rest;
    };
    virtual Staged observeStaged(Point point, bool preferAimed, float messagingTimeout)
    {
        return Staged { observe(point, preferAimed, messagingTimeout), {} };
    }

    // The region `rect` (screen space), `box` being the frame it was anchored on. Frames of the
    // result are in the accessibility space. None when this process is not trusted.
    virtual std::optional<RegionObservation> observeRegion(
        const std::optional<Rect>& box, const Rect& rect, float messagingTimeout)
        = 0;
};

} // namespace plim
