/*
 * Turns the platform's yes-or-no answers into two cached statuses and signals their changes. Only
 * refresh assigns them: the constructor, request and an announced accessibility change all go
 * through it, while status and allGranted just read the cache. observeChanges hangs a plain
 * callback on the two change signals.
 */
#include "security/PermissionManager.h"

#include "platform/Permissions.h"

#include <memory>

namespace plim {

namespace {

PermissionStatus statusFor(bool granted)
{
    return granted ? PermissionStatus::granted : PermissionStatus::notGranted;
}

} // namespace

PermissionManager::PermissionManager(Permissions& permissions, QObject* parent)
    : QObject(parent)
    , m_permissions(permissions)
{
    // Fills both statuses before the subscription below exists; nothing can be connected to the
    // new object yet, so these signals reach no one.
    refresh();
    m_announced = m_permissions.observeAccessibilityChanges([this] { refresh(); });
}

bool PermissionManager::announcesChanges(Permission permission) const
{
    switch (permission) {
    case Permission::accessibility:
        return m_permissions.announcesAccessibilityChanges();
    case Permission::screenRecording:
        // A screen capture permission that cannot be withheld never changes, so there is nothing
        // to poll for; one that can be withheld is reported as unannounced.
        return !m_permissions.canWithholdScreenCapture();
    }
    return false;
}

bool PermissionManager::canWithhold(Permission permission) const
{
    return permission != Permission::screenRecording || m_permissions.canWithholdScreenCapture();
}

ObserverToken PermissionManager::observeChanges(std::function<void()> handler)
{
    // Both connections call one shared handler object, so state kept inside it is not split
    // between two copies.
    auto shared = std::make_shared<std::function<void()>>(std::move(handler));
    const auto run = [shared](PermissionStatus) { (*shared)(); };
    QMetaObject::Connection accessibility = connect(this, &PermissionManager::accessibilityChanged, this, run);
    QMetaObject::Connection screen = connect(this, &PermissionManager::screenRecordingChanged, this, run);
    return ObserverToken([accessibility, screen] {
        QObject::disconnect(accessibility);
        QObject::disconnect(screen);
    });
}

bool PermissionManager::allGranted() const
{
    return m_accessibility == Status::granted && m_screenRecording == Status::granted;
}

void PermissionManager::refresh()
{
    // Both answers are fetched before anything is emitted. If both changed, accessibilityChanged
    // goes out while m_screenRecording still holds its old value, and a handler from
    // observeChanges runs twice.
    const Status accessibility = statusFor(m_permissions.isProcessTrusted(Permissions::TrustPrompt::none));
    const Status screenRecording = statusFor(m_permissions.preflightScreenCaptureAccess());
    if (accessibility != m_accessibility) {
        emit willChange();
        m_accessibility = accessibility;
        emit accessibilityChanged(accessibility);
    }
    if (screenRecording != m_screenRecording) {
        emit willChange();
        m_screenRecording = screenRecording;
        emit screenRecordingChanged(screenRecording);
    }
}

PermissionManager::Status PermissionManager::status(Permission permission) const
{
    switch (permission) {
    case Permission::accessibility:
        return m_accessibility;
    case Permission::screenRecording:
        return m_screenRecording;
    }
    return Status::notGranted;
}

PermissionManager::Status PermissionManager::request(Permission permission)
{
    // The answers are dropped on purpose: the refresh below is the one source of the status.
    switch (permission) {
    case Permission::accessibility:
        m_permissions.isProcessTrusted(Permissions::TrustPrompt::prompt);
        break;
    case Permission::screenRecording:
        m_permissions.requestScreenCaptureAccess();
        break;
    }
    // Signals for a changed status go out here, so observers hear of it before the caller gets its
    // answer.
    refresh();
    return status(permission);
}

void PermissionManager::openSettings(Permission permission)
{
    switch (permission) {
    case Permission::accessibility:
        m_permissions.openSettings(Permissions::SettingsPage::accessibility);
        return;
    case Permission::screenRecording:
        m_permissions.openSettings(Permissions::SettingsPage::screenCapture);
        return;
    }
}

} // namespace plim
