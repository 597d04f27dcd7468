/*
 * Answers permission questions from plain flags that tests set, and counts what the program asks
 * for. Asking leaves the trust unchanged; a screen capture request changes its flag only when set
 * to grant.
 */
#include "platform/sim/SimPermissions.h"

namespace plim::sim {

bool SimPermissions::isProcessTrusted(TrustPrompt prompt)
{
    ++m_trustChecks;
    if (prompt == TrustPrompt::prompt) {
        ++m_trustPrompts;
    }
    return m_trusted;
}

void SimPermissions::setTrusted(bool trusted)
{
    // Compared before the store, and announced after it, so a handler that asks again sees the new
    // trust; setting the same value announces nothing.
    const bool changed = trusted != m_trusted;
    m_trusted = trusted;
    if (changed && m_announces) {
        m_observers.notify();
    }
}

ObserverToken SimPermissions::observeAccessibilityChanges(std::function<void()> handler)
{
    return m_observers.add(std::move(handler));
}

bool SimPermissions::preflightScreenCaptureAccess()
{
    return m_screenCapture;
}

bool SimPermissions::requestScreenCaptureAccess()
{
    ++m_screenCaptureRequests;
    if (m_grantsScreenCaptureOnRequest) {
        m_screenCapture = true;
    }
    return m_screenCapture;
}

bool SimPermissions::openSettings(SettingsPage page)
{
    if (!m_hasSettings) {
        return false;
    }
    m_openedPages.push_back(page);
    return true;
}

bool SimPermissions::resetAccessibility()
{
    ++m_accessibilityResets;
    return m_trusted;
}

} // namespace plim::sim
