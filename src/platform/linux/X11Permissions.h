#pragma once

#include "platform/ObserverList.h"
#include "platform/Permissions.h"

#include <functional>
#include <memory>

namespace plim {

class AtspiStatusWatch;

// The permissions on an X11 desktop. X11 lets every client of the display read the screen, so
// screen capture is always granted and needs no request. Reading and driving other applications
// goes through the accessibility bus: it counts as granted when the bus says it is enabled
// (org.a11y.Status IsEnabled on the session bus's org.a11y.Bus), as last heard from the bus's
// change signal (AtspiStatusWatch): a check, however often the guide makes it, costs no bus call.
// X11 has no prompt of its own for it: with `prompt` (the permission guide's request, made when
// the user presses its button), a process that is not trusted asks for the bus to be turned on
// the standard ways, the bus's IsEnabled property and, where GNOME's settings are installed, its
// "toolkit-accessibility" key, and answers the state of now; the switch's change signal brings
// the grant to a later check. Only when the bus refuses does it open the desktop's accessibility
// settings.
// The settings page is the desktop's settings program ("gnome-control-center universal-access"),
// started by argument list when it is installed; there is no page for screen capture. Main thread
// only, but for resetAccessibility(), which switches the bus off and on from any thread.
class X11Permissions final : public Permissions {
public:
    X11Permissions();
    ~X11Permissions() override;
    X11Permissions(const X11Permissions&) = delete;
    X11Permissions& operator=(const X11Permissions&) = delete;

    bool isProcessTrusted(TrustPrompt prompt) override;
    bool preflightScreenCaptureAccess() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
    bool openSettings(SettingsPage page) override;
    bool resetAccessibility() override;
    bool canWithholdScreenCapture() const override { return false; }
    // The switch's change signal (AtspiStatusWatch) announces every change.
    bool announcesAccessibilityChanges() const override { return true; }
    ObserverToken observeAccessibilityChanges(std::function<void()> handler) override;

    // Whether the accessibility bus is enabled, as the session bus tells now; false when it
    // cannot be asked.
    static bool isAccessibilityBusEnabled();

private:
    std::unique_ptr<AtspiStatusWatch> m_watch;
    ObserverList m_observers;
};

} // namespace plim
