#pragma once

#include "model/Rect.h"
#include "platform/ObserverToken.h"
#include "platform/ProcessId.h"
#include "platform/Scheduler.h"
#include "platform/WindowInfo.h"

#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace plim {

class Screens;
class Workspace;

// Follows the window of the desktop's settings program (GNOME Settings, KDE System Settings and
// the like, known by their desktop-file ids), so the permission guide can stand inside it: where
// its main window is, whether it is in front, and whether a smaller window of it (a dialog) stands
// in front of the main one. It reads only the workspace's notifications, the running applications
// and the on-screen window list; it never touches the settings program.
//
// Readings: at start(); at every application activation; at a workspace switch (reported even
// when nothing changed); when the settings program ends; and 30 times a second while the settings
// program is in front (no timer otherwise). onChange hears only of changes.
//
// Main thread only. The facilities must outlive the tracker; its observers and timer end with
// stop() or with it.
class SystemSettingsTracker {
public:
    static constexpr double fastPollInterval = 1.0 / 30;
    // A window counts as the settings program's main window only when larger than this.
    static constexpr double minimumSide = 200;

    struct Snapshot {
        // The main window, in the screen space (origin bottom left, y up); none without one.
        std::optional<Rect> frame;
        bool isFrontmost = false;
        // The front-most window of the program when that is not the main window.
        std::optional<std::uint32_t> dialogWindow;

        bool operator==(const Snapshot&) const = default;
    };

    struct WindowEntry {
        std::uint32_t windowNumber = 0;
        Rect frame; // screen space
        bool operator==(const WindowEntry&) const = default;
    };

    // The desktop-file ids (and window classes) of the settings programs this desktop may run,
    // in the order they are looked for.
    static const QStringList& settingsIdentifiers();

    SystemSettingsTracker(Workspace& workspace, Screens& screens, Scheduler& scheduler);
    ~SystemSettingsTracker();
    SystemSettingsTracker(const SystemSettingsTracker&) = delete;
    SystemSettingsTracker& operator=(const SystemSettingsTracker&) = delete;

    std::function<void(const Snapshot&)> onChange;

    const Snapshot& snapshot() const { return m_snapshot; }
    bool isStarted() const { return !m_observers.empty(); }
    bool isFastPolling() const { return m_timer.isValid(); }

    // Installs the observers once and takes a reading (a second start only reads).
    void start();
    // Removes the observers and the timer; the snapshot stays.
    void stop();
    void refresh(bool force);

    // The settings program's windows that count, front to back.
    std::vector<WindowEntry> scanWindows() const;
    // One window of the list as an entry: owned by `owner`, in the normal layer, larger than
    // minimumSide both ways; its frame flipped into the screen space.
    static std::optional<WindowEntry> windowEntry(const WindowInfo& window, ProcessId owner, double screenHeight);

private:
    std::optional<ProcessId> settingsProcess() const;

    Workspace& m_workspace;
    Screens& m_screens;
    Scheduler& m_scheduler;
    Snapshot m_snapshot;
    TaskHandle m_timer;
    std::vector<ObserverToken> m_observers;
    std::shared_ptr<SystemSettingsTracker*> m_self;
};

} // namespace plim
