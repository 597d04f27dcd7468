#pragma once

#include "capture/targeting/AccessibilityTargetAimRead.h"
#include "model/Point.h"
#include "platform/AXUIElement.h"
#include "platform/ProcessId.h"

#include <functional>
#include <optional>
#include <utility>

namespace plim {

class Accessibility;
class AccessibilitySwitches;
class AimCache;
class AimFollowUp;
class Clock;
class ContentRoleRules;
class Screens;
class SliderMemory;
class Workspace;

// The quick read of what lies under the pointer while the aim key is held: the rectangle to
// outline with its caption, or why there is none. A pointer that stays inside the element already
// outlined costs one hit test; a full read switches the application's accessibility on, chooses
// the element to describe, narrows it to the text line under the pointer and widens it to a
// remembered player, then hands the element to the media follow-up.
//
// Main thread only (the aim cache and the slider memory are main-thread state). Synchronous: the
// hit test and every call of a read are bounded by a 0.08 s messaging time-out. Nothing throws.
// The facilities and stores must outlive the reader.
class AimReader {
public:
    static constexpr double messagingTimeout = 0.08;

    struct Facilities {
        Accessibility& accessibility;
        const Workspace& workspace;
        const Screens& screens;
        const Clock& clock;
        AccessibilitySwitches& switches;
        const ContentRoleRules& roleRules;
        AimCache& cache;
        const SliderMemory& sliders;
        AimFollowUp& followUp;
    };

    explicit AimReader(Facilities facilities);
    AimReader(const AimReader&) = delete;
    AimReader& operator=(const AimReader&) = delete;

    // `screenPoint` in the screen space. The pointer aim controller passes no target and a callback
    // that aims again; the capture coordinator and comment mode pass no callback.
    AccessibilityTarget::AimRead aimRead(
        Point screenPoint, std::optional<ProcessId> target, std::function<void()> followUpCallback);

    // The element comment mode attaches a comment to, with the Peek to outline; none when the
    // read shows nothing.
    std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> aimedElement(
        std::optional<ProcessId> target, Point screenPoint);

private:
    Facilities m_facilities;
    // The process of the last read, whose accessibility is on by now: the next read of one of its
    // elements needs nothing of this thread between its hit test and its description.
    std::optional<ProcessId> m_switchedOn;
};

} // namespace plim
