#pragma once

#include "capture/elements/AccessibilityTargetProbe.h"
#include "platform/Accessibility.h"

#include <functional>
#include <optional>
#include <vector>

// Finding one's way around another application's elements: ancestors and windows, children, the
// one-request probe of an element, bounded searches below an element, and the choice of the
// element that best describes a hit. Synchronous on the caller's thread; every failure gives an
// absent result (none, an empty list, false, or for describedTarget the element itself).
// Every climb and search is bounded, and none visits an element twice, so trees whose parents or
// children lead in a circle are walked to an end.
namespace plim::AccessibilityTarget {

// The element itself or its nearest ancestor whose "AXRole" is `role`, examining at most `limit`
// elements (0: none).
std::optional<AXUIElement> ancestor(
    Accessibility& accessibility, const AXUIElement& element, const QString& role, int limit);

// The window that holds the element: the element itself when it is a window, else its "AXWindow",
// else its nearest "AXWindow" ancestor within 64 elements.
std::optional<AXUIElement> window(Accessibility& accessibility, const AXUIElement& element);

// The children from an "AXChildren" answer of a multi-attribute read: the elements of a list;
// for an answer that failed with AXError::failure, the children read again by count and range;
// nothing for anything else.
std::vector<AXUIElement> children(
    Accessibility& accessibility, const std::optional<AXValue>& childrenValue, const AXUIElement& element);

// Role, own text, title, frame and children of an element in one request (a static text that is
// not a password field costs a second one for its value). None when the request fails or does
// not answer all 7 attributes.
std::optional<Probe> probe(Accessibility& accessibility, const AXUIElement& element);

// A probe of an element a search starts from: its role and children first, and the rest of the
// probe only when the role is not a container's. A container (a window, a scroll area) is never
// chosen itself, so its title, description and frame are not asked. Without a memo below, an
// element that is not a container costs a second request.
std::optional<Probe> probeStart(Accessibility& accessibility, const AXUIElement& element);

// Breadth-first below the element: probes at most `limit` descendants, in order, and answers
// whether one of them is `accepted`. A limit below 1 gives false at once.
bool searchBelow(Accessibility& accessibility, const AXUIElement& element, int limit,
    const std::function<bool(const Probe&)>& accepted);
// Whether a static text or an interactive element with text of its own lies within the first
// `limit` elements probed below the element.
bool hasTextBelow(Accessibility& accessibility, const AXUIElement& element, int limit);

// A non-blank title, else a non-blank description, else, unless the element is a password field,
// a non-blank value.
bool hasOwnLabel(Accessibility& accessibility, const AXUIElement& element);

// The element a hit should be described by: an image itself; else a labelled interactive
// ancestor within 3 steps (any interactive ancestor for a static text); else the element when it
// has a label; else the first ancestor within 3 steps with a title, description or (not for a
// password field) value; else the element itself. Container roles end every climb.
AXUIElement describedTarget(Accessibility& accessibility, const AXUIElement& element);

} // namespace plim::AccessibilityTarget
