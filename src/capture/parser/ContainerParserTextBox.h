#pragma once

#include "model/Rect.h"

#include <QString>

#include <optional>

namespace plim::ContainerParser {

// One piece of text that one node of a captured tree shows by itself.
struct TextBox {
    // The node's own text: white space collapsed to single spaces, trimmed, never empty.
    QString text;
    // The node's rectangle as captured (accessibility space).
    std::optional<Rect> frame;
    // Drawn as a pill around the text; written "[" + text + "]".
    bool isBadge = false;
    // The logical line within one render: -1 when made; the tree walk numbers every box and gives
    // the boxes of one inline run a common number, which lays them out on one line when they have
    // no usable frames.
    int line = -1;
    // The node's path key below the rendered node; empty until the tree walk sets it.
    QString key;

    bool operator==(const TextBox&) const = default;
};

} // namespace plim::ContainerParser
