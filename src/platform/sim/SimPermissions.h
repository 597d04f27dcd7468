#pragma once

#include "platform/ObserverList.h"
#include "platform/Permissions.h"

#include <atomic>
#include <functional>
#include <vector>

namespace plim::sim {

// The permissions of the simulated desktop. Both start granted, as on a desktop where the
// program runs normally; tests withdraw and grant them with the setters. Like a real desktop,
// a prompt or a request does not grant anything by itself: the user grants later, outside the
// program, which a test plays with the setters (or grantOnRequest for a desktop that grants the
// screen on the request itself). Every prompt, request and opened page is counted. Main thread
// only.
class SimPermissions final : public Permissions {
public:
    SimPermissions() = default;
    SimPermissions(const SimPermissions&) = delete;
    SimPermissions& operator=(const SimPermissions&) = delete;

    bool isProcessTrusted(TrustPrompt prompt) override;
    bool preflightScreenCaptureAccess() override;
    bool requestScreenCaptureAccess() override;
    bool openSettings(SettingsPage page) override;
    // Leaves the trust as it is (a reset brings back what the user had) and counts the call.
    bool resetAccessibility() override;
    bool canWithholdScreenCapture() const override { return m_withholdsScreenCapture; }
    bool announcesAccessibilityChanges() const override { return m_announces; }
    ObserverToken observeAccessibilityChanges(std::function<void()> handler) override;

    // A change of the trust is announced to the observers at once where the desktop announces.
    void setTrusted(bool trusted);
    // Like the other desktop by default: it may withhold screen capture and announces nothing.
    void setCanWithholdScreenCapture(bool withholds) { m_withholdsScreenCapture = withholds; }
    void setAnnouncesAccessibilityChanges(bool announces) { m_announces = announces; }
    void setScreenCaptureGranted(bool granted) { m_screenCapture = granted; }
    // Whether a screen-capture request grants at once (as the desktop does when it asks the
    // user in a dialog of its own and the user agrees).
    void setScreenCaptureGrantedOnRequest(bool grants) { m_grantsScreenCaptureOnRequest = grants; }
    // Whether the desktop has settings pages to open.
    void setHasSettings(bool hasSettings) { m_hasSettings = hasSettings; }

    int trustChecks() const { return m_trustChecks; }
    int trustPrompts() const { return m_trustPrompts; }
    int screenCaptureRequests() const { return m_screenCaptureRequests; }
    int accessibilityResets() const { return m_accessibilityResets.load(); }
    // The pages opened so far, in order.
    const std::vector<SettingsPage>& openedPages() const { return m_openedPages; }

private:
    bool m_trusted = true;
    bool m_withholdsScreenCapture = true;
    bool m_announces = false;
    ObserverList m_observers;
    bool m_screenCapture = true;
    bool m_grantsScreenCaptureOnRequest = false;
    bool m_hasSettings = true;
    int m_trustChecks = 0;
    int m_trustPrompts = 0;
    int m_screenCaptureRequests = 0;
    std::atomic<int> m_accessibilityResets { 0 };
    std::vector<SettingsPage> m_openedPages;
};

} // namespace plim::sim
