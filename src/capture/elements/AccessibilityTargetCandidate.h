#pragma once

#include "capture/elements/AccessibilityTargetFound.h"

namespace plim::AccessibilityTarget {

// An element the deep search may choose, with what the choice is ordered by.
struct Candidate {
    Found found;
    // Width times height of its frame; the largest finite double without a frame.
    double area = 0;
    int depth = 0;

    bool operator==(const Candidate&) const = default;
};

} // namespace plim::AccessibilityTarget
