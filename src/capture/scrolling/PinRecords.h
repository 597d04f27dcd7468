#pragma once

#include "model/Point.h"
#include "model/RawEnum.h"
#include "model/Rect.h"
#include "model/Size.h"
#include "platform/ProcessId.h"

#include <QString>

#include <cstdint>
#include <optional>

// The records of the comment pins' reads and verdicts. Rectangles and points are in the
// accessibility space (origin top-left of the first screen, y down), the window list's too.
namespace plim {

// One on-screen window.
struct PinWindow {
    ProcessId ownerPID = 0;
    Rect frame;
    std::int64_t layer = 0;
    double alpha = 1;

    bool operator==(const PinWindow&) const = default;
};

// One read of a pinned element. A gone state has the pid and nothing else.
struct PinElementState {
    ProcessId pid = 0;
    std::optional<QString> role;
    std::optional<Rect> frame;
    // The frame as scroll areas, web areas and the window leave it visible.
    std::optional<Rect> visible;
    std::optional<Rect> windowFrame;
    bool windowMinimized = false;
    bool isGone = false;

    bool operator==(const PinElementState&) const = default;
};

// Where a comment's target sits on its element: the distance from the element frame's top-left
// corner to the target's, and the target's size.
struct PinAnchor {
    Size offset;
    Size size;

    bool operator==(const PinAnchor&) const = default;
};

// Why a pin is hidden.
enum class PinHiddenReason { gone, minimized, clipped, otherSpace, covered };

template <> struct RawValues<PinHiddenReason> {
    static constexpr std::array values {
        std::pair { PinHiddenReason::gone, std::string_view("gone") },
        std::pair { PinHiddenReason::minimized, std::string_view("minimized") },
        std::pair { PinHiddenReason::clipped, std::string_view("clipped") },
        std::pair { PinHiddenReason::otherSpace, std::string_view("otherSpace") },
        std::pair { PinHiddenReason::covered, std::string_view("covered") },
    };
};

// Whether a pin is shown, and where, or why not.
struct PinVerdict {
    // Set for a visible pin: where it goes, and the visible part of the target.
    std::optional<Point> point;
    Rect rect;
    // Set for a hidden pin.
    std::optional<PinHiddenReason> hiddenReason;

    static PinVerdict visible(Point point, Rect rect) { return PinVerdict { point, rect, std::nullopt }; }
    static PinVerdict hidden(PinHiddenReason reason) { return PinVerdict { std::nullopt, Rect(), reason }; }

    bool isVisible() const { return point.has_value(); }
    bool operator==(const PinVerdict&) const = default;
};

// How far a pin's point lies in from the top-left corner of the visible target, at most.
namespace PinPlacement {
inline constexpr double inset = 10;
}

} // namespace plim
