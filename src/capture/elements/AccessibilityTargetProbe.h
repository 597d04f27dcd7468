#pragma once

#include "model/Rect.h"
#include "platform/AXUIElement.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim {
class ContentRoleRules;
}

namespace plim::AccessibilityTarget {

// What one batch read tells about an element while choosing what to outline or describe.
struct Probe {
    std::optional<QString> role; // "AXRole"
    // The element carries readable text of its own (a title, a description, or the value of a
    // static text that is not a password field).
    bool ownText = false;
    bool hasTitle = false; // "AXTitle" is non-blank
    std::optional<Rect> frame; // accessibility space
    std::vector<AXUIElement> children;
    // The subrole is "AXCanvas": a surface the application paints its content on itself.
    bool drawnSurface = false;

    bool operator==(const Probe&) const = default;

    // A painted surface with nothing inside it and no text of its own: what it shows is on no
    // element, and it is itself what lies under a point on it, as a picture is.
    bool isBlankSurface() const { return drawnSurface && !ownText && children.empty(); }

    // Whether the element is only a container below which the target must be searched.
    bool needsDeepSearch(const ContentRoleRules& roleRules) const;
};

} // namespace plim::AccessibilityTarget
