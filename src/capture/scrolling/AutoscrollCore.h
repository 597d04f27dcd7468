#pragma once

#include "capture/scrolling/ScrollTracker.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <functional>
#include <optional>

namespace plim {

class Accessibility;

// The arithmetic the autoscroll engine asks on every tick while a region selection is dragged past
// the edge of a scroll area: whether to post a wheel step or stop, how far the content is believed
// to have moved (through its ScrollTracker), when the content has stopped at an end although steps
// are posted (flat registrations and the pin), which way the application scrolls (the direction
// flips after two readings against the request), and how many content points move per posted
// point (the gain, measured from strip samples, reset to 1 whenever the scroll reverses).
//
// Coordinates are accessibility points (y down); an offset is how far the content scrolled forward
// since the selection began; a positive speed or step means forward. Content edges are screen y at
// offset 0.
//
// A plain value with one owner, the engine; used on the engine's queue only. Nothing fails: absent
// frames make blind readings, absent content edges leave steps unclamped.
struct AutoscrollCore {
    // What one tick asks the engine to do.
    struct Action {
        enum class Kind { post, stop };
        Kind kind = Kind::stop;
        double step = 0; // for `post`: the speed rounded half away from zero, never 0

        static Action post(double step) { return Action { Kind::post, step }; }
        static Action stop() { return Action {}; }

        bool operator==(const Action&) const = default;
    };

    // The content held at an end: the registered shift at which it stopped, and the way (+1, −1)
    // the believed offset was moving.
    struct Pin {
        double offset = 0;
        double direction = 1;

        bool operator==(const Pin&) const = default;
    };

    // One registration from the region reader: the engine's offset when the screen read was taken,
    // and the content shift that merging the read found.
    struct Registration {
        double believed = 0;
        double shift = 0;

        bool operator==(const Registration&) const = default;
    };

    // Smallest posted movement from which a gain is measured.
    static constexpr double gainMinimum = 16;
    // Believed movement between registrations that makes a flat read possible.
    static constexpr double flatBelievedMove = 100;
    // Largest change of registered shift that still counts as no movement.
    static constexpr double flatShiftTolerance = 12;
    // Flat reads in a row that set the pin.
    static constexpr int flatReadsToPin = 2;
    // Change of registered shift away from the pin that clears it.
    static constexpr double unpinDistance = 24;

    Rect viewport; // the visible rectangle of the scroll area
    std::optional<double> contentBottom; // screen y of the content's bottom at offset 0, once known
    std::optional<double> contentTop; // screen y of the content's top at offset 0, once known
    ScrollTracker tracker;
    double postedSum = 0; // sum of the counted amounts
    double direction = 1; // sign applied to posted wheel deltas
    int wrongWay = 0; // readings against the request since the last one with it
    std::optional<Registration> lastRegistration;
    int flatReads = 0; // registrations in a row where the believed offset moved but the content did not
    std::optional<Pin> pinned;
    double gain = 1; // content points moved per posted point
    bool gainMeasured = false;
    double lastSign = 0; // sign of the previous non-zero step; 0 before the first

    bool operator==(const AutoscrollCore&) const = default;

    // A core for the scroll area `viewport` whose tracked element has `frame` (absent: none), with
    // no content edges known.
    static AutoscrollCore init(const Rect& viewport, std::optional<Rect> frame);

    double offset() const { return tracker.offset; }
    bool isPinned() const { return pinned.has_value(); }

    // One tick at `speed` (Autoscroll::edgeSpeed of the pointer): `stop` when the speed rounds to 0
    // (nothing changes), else `post` of the rounded speed, after counting the amount the content is
    // expected to move (scaled by the gain, limited by the content edges, 0 toward a pin) and
    // reading the tracked element's frame once through `readFrame`.
    Action scaledStep(double speed, const std::function<std::optional<Rect>()>& readFrame);
    // The same tick, reading the frame of `element` ("AXPosition" and "AXSize"; none without an
    // element) through the Accessibility facility on the caller's thread.
    Action scaledStep(double speed, Accessibility& accessibility, const std::optional<AXUIElement>& element);

    // One registration from the region reader: the registered shift of a screen read and the
    // believed offset recorded with that read. Two flat registrations pin the core; a shift that
    // moved more than 24 pt from the pin releases it.
    void noteReading(double shift, double believed);

    // One strip measurement: the content movement measured between two strip samples, and the sums
    // of the steps posted and of the amounts counted over the same interval. Measures the gain
    // (from 16 posted points on) and corrects the offset by what the count missed.
    void noteMeasured(double measured, double posted, double counted);

    // `value` held within what the content's known edges allow: no farther forward than where its
    // bottom meets the viewport's bottom, no farther back than where its top meets the viewport's
    // top. Offset 0, where the content stood when the selection began, is always allowed.
    double withinContent(double value) const;

    // Whether the engine should look for the tracked element again: after 6 blind ticks, and at
    // every tenth.
    bool needsFrameRefresh() const;
    // Starts the tracker over on a newly found element's frame.
    void rebase(std::optional<Rect> frame);
};

} // namespace plim
