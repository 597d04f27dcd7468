#pragma once

#include "platform/ObserverToken.h"

#include <functional>

namespace plim {

// The two permissions the desktop may withhold from the program: reading and driving other
// applications through the accessibility interface, and capturing the screen.
//
// Threads: main thread only. Every call is synchronous and answers at once; a prompt the
// desktop shows is not waited for, so a grant made there shows up only in a later check.
// Nothing throws: what cannot be found out counts as not granted.
class Permissions {
public:
    // Whether a check of the accessibility trust may ask the desktop to offer the grant.
    enum class TrustPrompt { none, prompt };

    // The settings page for a permission.
    enum class SettingsPage { accessibility, screenCapture };

    virtual ~Permissions() = default;

    // Whether this process may use the accessibility interface. With `prompt`, a process that
    // may not is pointed at the grant by the desktop (a dialog or the settings); the answer is
    // still the state at the time of the call.
    virtual bool isProcessTrusted(TrustPrompt prompt) = 0;

    // Whether this process may capture the screen, without asking the user.
    virtual bool preflightScreenCaptureAccess() = 0;

    // Asks for screen capture (the desktop may show its own dialog) and answers whether it is
    // granted now.
    virtual bool requestScreenCaptureAccess() = 0;

    // Opens the desktop's settings at `page`. False when the desktop has no such page or it
    // could not be opened; nothing else happens then.
    virtual bool openSettings(SettingsPage page) = 0;

    // Whether the desktop can withhold screen capture from the program at all. Where it cannot,
    // capture is always allowed and there is no permission to show, explain or ask for.
    virtual bool canWithholdScreenCapture() const = 0;

    // Whether every change of the accessibility permission is announced to the observers of
    // observeAccessibilityChanges(). Where it is not, whoever follows the permission has to look
    // again now and then.
    virtual bool announcesAccessibilityChanges() const = 0;

    // Runs `handler` on the main thread after each announced change of the accessibility
    // permission (a later isProcessTrusted answers the new state). Destroying the token detaches
    // it. Where changes are not announced the handler never runs.
    virtual ObserverToken observeAccessibilityChanges(std::function<void()> handler) = 0;

    // Turns the accessibility permission off and on again, as a user resets a grant that seems on
    // but has no effect; answers whether it is on afterwards. Unlike the rest, this may be called
    // from any thread and may wait, a bounded time, on the desktop: call it off the main thread.
    virtual bool resetAccessibility() = 0;
};

} // namespace plim
