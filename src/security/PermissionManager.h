#pragma once

#include "security/Permission.h"
#include "security/PermissionGuideAccess.h"
#include "security/PermissionStatus.h"

#include <QObject>

namespace plim {

class Permissions;

// Knows whether the program holds each of its two permissions and publishes both. The truth is
// always the desktop's answer at the last refresh: nothing is stored, and nothing polls by
// itself; callers refresh when it matters. Where the desktop announces a change of the
// accessibility permission, the manager refreshes on it by itself.
//
// Published values: willChange() is emitted just before a value changes, then the value is
// assigned, then its own signal carries the new value. A refresh that finds a status unchanged
// assigns nothing and emits nothing. Signals are emitted on the main thread, synchronously. A
// subscriber reads the current value when it connects: a signal carries only later changes.
//
// Threads: main thread only. `permissions` must outlive the manager.
class PermissionManager final : public QObject, public PermissionGuideAccess {
    Q_OBJECT
public:
    using Permission = plim::Permission;
    using Status = PermissionStatus;

    // Both statuses start notGranted, then a refresh runs before the constructor returns.
    explicit PermissionManager(Permissions& permissions, QObject* parent = nullptr);
    PermissionManager(const PermissionManager&) = delete;
    PermissionManager& operator=(const PermissionManager&) = delete;

    Status accessibility() const { return m_accessibility; }
    Status screenRecording() const { return m_screenRecording; }
    bool allGranted() const;

    // Asks the desktop, without a prompt: accessibility first, then screen capture.
    void refresh() override;
    Status status(Permission permission) const override;
    // A grant the user makes afterwards, in the desktop's settings, shows up at a later
    // refresh only.
    Status request(Permission permission) override;
    // The result of opening is not reported: the guide shows its hints either way.
    void openSettings(Permission permission) override;
    bool announcesChanges(Permission permission) const override;
    bool canWithhold(Permission permission) const override;
    // Through the two status signals.
    ObserverToken observeChanges(std::function<void()> handler) override;

signals:
    void willChange();
    void accessibilityChanged(plim::PermissionStatus status);
    void screenRecordingChanged(plim::PermissionStatus status);

private:
    Permissions& m_permissions;
    ObserverToken m_announced;
    Status m_accessibility = Status::notGranted;
    Status m_screenRecording = Status::notGranted;
};

} // namespace plim
