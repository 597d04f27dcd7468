#pragma once

#include "capture/targeting/AccessibilityTargetAimStatus.h"
#include "capture/targeting/AccessibilityTargetPeek.h"
#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <QString>

#include <optional>

namespace plim {
class Accessibility;
class Screens;
class SliderMemory;
} // namespace plim

// What the aim outline shows for one element: its Peek (rectangle, short role, label, picture
// flag), or the status that says why there is none. Synchronous on the caller's thread, bounded
// by the messaging time-out the element carries; every failed read makes its part absent.
namespace plim::AccessibilityTarget {

// Peeks and statuses need at least this much (points) each way.
inline constexpr double smallestPeekExtent = 4;
// A longer label keeps its first 39 characters and "…".
inline constexpr int longestPeekLabel = 40;
// Probes searched below an element for titled text.
inline constexpr int titledTextProbes = 60;

// None for containers (windows, applications, web areas, scroll areas, split groups), for what
// shows under 4 pt after clipping, and for elements that show neither text nor a picture. Never
// reads a password field's value.
std::optional<Peek> makePeek(
    Accessibility& accessibility, const Screens& screens, const AXUIElement& element);

std::optional<AimStatus> aimStatus(Accessibility& accessibility, const AXUIElement& element);
// The pure decision behind aimStatus.
std::optional<AimStatus> aimStatusRule(const QString& role, const std::optional<QString>& subrole,
    double width, double height, bool hasFrame, std::int64_t childCount, bool childCountFailed);

bool showsText(Accessibility& accessibility, const AXUIElement& element, const QString& role);
bool hasTitledTextBelow(Accessibility& accessibility, const AXUIElement& element, int limit);

// The remembered player of the element's window (accessibility space), cut to the window, when
// the element belongs to it and is no larger than it.
std::optional<Rect> mediaFrame(Accessibility& accessibility, const SliderMemory& sliders,
    const AXUIElement& element, const std::optional<Rect>& elementFrame);

} // namespace plim::AccessibilityTarget
