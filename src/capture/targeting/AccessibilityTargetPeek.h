#pragma once

#include "model/Rect.h"

#include <QString>

#include <optional>

namespace plim::AccessibilityTarget {

// What the aim outline shows for the element under the pointer.
struct Peek {
    Rect frame; // screen space
    QString role; // the short role name shown in the chip ("button", "text", ...)
    std::optional<QString> label; // at most 40 characters
    bool isPicture = false;

    // Frames exactly equal (origin and size), roles, labels and picture flags equal.
    bool operator==(const Peek&) const = default;
};

} // namespace plim::AccessibilityTarget
