#pragma once

#include "model/Point.h"
#include "model/Rect.h"

#include <variant>

namespace plim {

// The target of a new comment, handed to comment mode (screen space).
struct CommentElementPick {
    Point point;
    Rect frame;
    // True when the target came from pointing and pausing on the live outline, false from a held
    // selection.
    bool outlined = false;

    bool operator==(const CommentElementPick&) const = default;
};

struct CommentRegionPick {
    Rect rect;
    Rect box;

    bool operator==(const CommentRegionPick&) const = default;
};

using CommentPick = std::variant<CommentElementPick, CommentRegionPick>;

} // namespace plim
