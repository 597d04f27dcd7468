#pragma once

#include "app/kit/SettingsTab.h"

namespace plim {

// What the hot-key router acts on. The controllers that carry the actions (the history panel,
// the capture coordinator with its aim controller, and the menu bar's popover) implement it;
// the application delegate holds them and routes every hot key here. Main thread.
class HotkeyRoutes {
public:
    enum class Picture { without, with };

    virtual ~HotkeyRoutes() = default;

    // Closes the menu bar's popover when one is open.
    virtual void closePopover() = 0;
    // Hides the history panel when it is visible, else shows it.
    virtual void toggleHistoryPanel() = 0;
    virtual void capture(Picture picture) = 0;
    virtual void captureAndPaste() = 0;
    virtual void comment() = 0;
    virtual void anchorRegion() = 0;
    virtual void resetAim() = 0;
    // Shows the settings window on `tab`, in front with the keyboard focus. Route sets without
    // the window (the benchmarks' and tests' own) ignore it.
    virtual void openSettings(SettingsTab) { }
};

} // namespace plim
