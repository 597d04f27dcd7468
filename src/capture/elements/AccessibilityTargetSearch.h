#pragma once

#include "capture/elements/AccessibilityTargetCandidate.h"
#include "capture/elements/AccessibilityTargetDescribed.h"
#include "capture/elements/AccessibilityTargetFound.h"
#include "capture/elements/AccessibilityTargetVisitCounter.h"
#include "model/Point.h"
#include "platform/Accessibility.h"

#include <optional>
#include <vector>

namespace plim {
class ContentRoleRules;
}

// The choice of the element that stands for what is under a point, when the element hit there
// is only a container. Synchronous on the caller's thread; never throws. Points are in the
// accessibility space.
namespace plim::AccessibilityTarget {

// The deepest level the search probes: an element at depth 64 or more is not probed.
constexpr int deepestSearchedLevel = 63;
// Elements probed for text below a candidate that is not a leaf.
constexpr int textBelowProbes = 60;
// The probes describedElement allows each search.
constexpr int describedElementSearchLimit = 800;

// The recursive walk of the search: probes the element (at most `limit` elements in all, counted
// in `visited`), leaves out below the top every subtree whose frame misses the point, and offers
// every element with a role that is not a container role as a candidate.
void collectTargets(Accessibility& accessibility, const AXUIElement& element, int depth,
    VisitCounter& visited, int limit, std::vector<Candidate>& candidates, Point point);

// The smallest candidate below `element` holding the point (deeper first among equals) that is a
// leaf, or that has text among the first 60 elements probed below it.
std::optional<Found> searchTarget(
    Accessibility& accessibility, const AXUIElement& element, int limit, Point point);

// The element to describe for a hit: the described target of the hit itself unless its probe
// says it is only a container; then the result of a deep search below the hit, else below its
// window (the described target of the found element when that is a leaf).
Described describedElement(
    Accessibility& accessibility, const ContentRoleRules& roleRules, const AXUIElement& hit, Point point);

} // namespace plim::AccessibilityTarget
