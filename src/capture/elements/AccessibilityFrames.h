#pragma once

#include "model/Rect.h"
#include "platform/Accessibility.h"

#include <QString>

#include <cstdint>
#include <optional>

// Where an element is, and its text within a bound. Synchronous on the caller's thread; every
// failure gives none.
namespace plim::AccessibilityTarget {

// "AXPosition" and "AXSize" as read (accessibility space), also when empty; none when either is
// missing or not a point and a size.
std::optional<Rect> elementFrame(Accessibility& accessibility, const AXUIElement& element);

// The part of the element's frame that its scroll areas, web areas and window let show: the frame
// cut by every clipping ancestor's frame, climbing at most 64 parents and stopping after the
// window. None when nothing is left or less than 1 pt wide or high.
std::optional<Rect> clippedFrame(Accessibility& accessibility, const AXUIElement& element);

// The element's text, at most `limit` characters: when the character count is known and over
// the limit, the range from 0 of length `limit` ("AXStringForRange"); otherwise, or when that
// gives nothing, "AXValue" cut to its first `limit` characters (user-perceived). None for an
// empty or missing text. Reads the value unasked: callers never call it for a password field.
std::optional<QString> stringForRange(Accessibility& accessibility, const AXUIElement& element,
    std::optional<std::int64_t> characterCount, int limit);

} // namespace plim::AccessibilityTarget
