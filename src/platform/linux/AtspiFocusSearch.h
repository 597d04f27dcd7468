#pragma once

#include "platform/AXResult.h"
#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiWire.h"

#include <optional>

namespace plim {

// The object with the keyboard focus in one application, read from the objects themselves: the
// focus events say it only when the focus moved while we listened, so an application that was
// focused before the program started (or whose events got lost) is asked directly.
//
// Only the application's active window is searched. Toolkits that offer the collection interface
// (GTK) find the focused object themselves in one call. For the others (Qt) the search walks the
// window breadth first, entering only what is showing: an object that is not showing hides nothing
// focusable, and one that manages its descendants makes them on demand (a long list would be
// built cell by cell). At most `budget` objects are read, all within the application object's
// deadline. Runs on the backend's worker thread.
class AtspiFocusSearch {
public:
    static constexpr int defaultBudget = 400;

    AtspiFocusSearch() = delete;

    // The focused object; none when the application has no active window, nothing in it is
    // focused, or the budget or the deadline ran out first. Fails only when the application
    // itself cannot be read.
    static AXResult<std::optional<AtspiWire::ObjectPath>> focusedIn(
        AtspiObject& application, int budget = defaultBudget);

    // Whether the object still says it has the focus: a focus event's object is checked with it
    // before it is believed.
    static bool isFocused(AtspiObject& object);

private:
    static AXResult<std::optional<AtspiWire::ObjectPath>> askCollection(AtspiObject& window);
    static std::optional<AtspiWire::ObjectPath> walk(AtspiObject& window, int budget);
};

} // namespace plim
