#pragma once

#include "model/Point.h"

#include <QString>

#include <optional>

namespace plim {

// Where an object's toolkit counts its positions from, beyond the accessibility space every read
// answers in (AtspiObject::placement()):
// - `shift` is added to every frame the object gives and taken from every point asked of it. An
//   embedded tree that counts from another origin than the container that holds it (an office
//   suite's own widgets below a GTK menu bar, which leave the bar's height out) is shifted by the
//   difference.
// - `window`, for a toolkit that answers in its windows' coordinates only (GTK 4), is the path of
//   the top-level window the object lies in, whose place on screen is added too.
// `inherited`: taken from the object's parent as a read went down, not yet settled for the object
// itself (an embedded tree's root may shift it further).
struct AtspiPlacement {
    Point shift;
    std::optional<QString> window;
    bool inherited = false;

    bool operator==(const AtspiPlacement&) const = default;
    // Whether the object's answers need no change: nothing to add or take away.
    bool isPlain() const { return shift == Point {} && !window; }
};

} // namespace plim
