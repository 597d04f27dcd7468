#pragma once

#include "app/kit/SettingsTab.h"
#include "model/Point.h"

#include <optional>

namespace plim {

// What the hot-key router acts on. The controllers that carry the actions (the history panel,
// the capture coordinator with its aim controller, and the menu bar's popover) implement it;
// the application delegate holds them and routes every hot key here. Main thread.
//
// The keys that act where the user points (the copy keys, the paste key, the region key) are
// given `at`: where the pointer was when the key went down, in the screen space. A busy program
// gets to a key late, after the pointer moved on; the key acts where it was pressed. Without a
// place (a route that is no key press, a desktop that does not say) they act at the pointer now.
class HotkeyRoutes {
public:
    enum class Picture { without, with };

    virtual ~HotkeyRoutes() = default;

    // Closes the menu bar's popover when one is open.
    virtual void closePopover() = 0;
    // Hides the history panel when it is visible, else shows it.
    virtual void toggleHistoryPanel() = 0;
    virtual void capture(Picture picture, std::optional<Point> at) = 0;
    virtual void captureAndPaste(std::optional<Point> at) = 0;
    virtual void comment() = 0;
    virtual void anchorRegion(std::optional<Point> at) = 0;
    virtual void resetAim() = 0;
    // Shows the settings window on `tab`, in front with the keyboard focus. Route sets without
    // the window (the benchmarks' and tests' own) ignore it.
    virtual void openSettings(SettingsTab) { }
};

} // namespace plim
