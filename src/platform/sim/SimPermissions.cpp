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
