#pragma once

#include "model/DesktopEntryIndex.h"
#include "platform/Workspace.h"
#include "platform/linux/ProcessLaunchDates.h"
#include "platform/linux/X11WindowActivation.h"
#include "platform/linux/XSettings.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class QTimer;

namespace plim {

class X11Connection;
class X11RootEvents;

// The running applications of an X11 desktop: the processes that own managed windows
// (_NET_CLIENT_LIST with _NET_WM_PID) or, without a window manager, mapped top-level windows;
// described from their windows and /proc. The frontmost application owns the window manager's
// active window (_NET_ACTIVE_WINDOW); activation asks the window manager as a pager does.
//
// A bundle identifier is the desktop-file id of the installed entry that the first of these finds
// (DesktopEntryIndex): the GTK application id of a window, the desktop file the process was
// launched from (GIO_LAUNCHED_DESKTOP_FILE), the window class (WM_CLASS, which an entry's
// StartupWMClass may name), the program (an entry whose Exec runs the process's executable).
// Where none finds one, the GTK application id, else the launched file's id, else the window
// class stands as it is; this program's own is Qt's desktop file name when one is set. An application is named by its desktop entry's
// Name in the user's language, else by its window class, else by its identifier.
//
// Notifications come from the root window's property changes: activation (_NET_ACTIVE_WINDOW,
// reported when the owning process changes), launch (a process's first managed window),
// termination (a process that had windows has ended: checked for a few seconds after its last
// window went away) and workspace switches (_NET_CURRENT_DESKTOP).
//
// Links open through Qt (the desktop's handler, started by argument list); files are revealed
// through the file manager's D-Bus interface (org.freedesktop.FileManager1.ShowItems), else by
// opening the folder that holds the first. Reduce Motion and the look come from XSETTINGS
// ("Gtk/EnableAnimations", "Net/ThemeName"). Queries: any thread; the rest: main thread.
class X11Workspace final : public QObject, public Workspace {
    Q_OBJECT
public:
    X11Workspace(const X11Connection& connection, X11RootEvents& events, QObject* parent = nullptr);
    ~X11Workspace() override;
    X11Workspace(const X11Workspace&) = delete;
    X11Workspace& operator=(const X11Workspace&) = delete;

    ProcessId currentProcessIdentifier() const override;
    std::optional<RunningApplication> runningApplication(ProcessId pid) const override;
    std::optional<Date> launchDate(ProcessId pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> runningApplications() const override;
    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) const override;
    bool isProcessRunning(ProcessId pid) const override;
    bool activate(ProcessId pid) override;
    // As a pager asks the window manager (X11WindowActivation).
    void bringToFront(QWindow& window) override;
    ObserverToken observe(WorkspaceNotificationKind kind, NotificationHandler handler) override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) const override;
    QIcon iconForFile(const QString& path) const override;
    QIcon iconForContentType(const QString& mimeType) const override;
    bool openURL(const QUrl& url) override;
    bool activateFileViewerSelecting(const std::vector<QString>& paths) override;
    // Reduce Motion and the look come from the desktop's settings manager (XSETTINGS). Answered
    // from what was last read where the server announces a new manager (XFixes); the manager's
    // changes of its settings are announced too.
    bool accessibilityDisplayShouldReduceMotion() const override;
    // A compositing manager owns the _NET_WM_CM_S0 selection while it runs. Answered from what
    // was last read where the server announces the selection's new owners (XFixes).
    bool compositesWindows() const override;
    std::optional<Appearance> effectiveAppearance() const override;
    void beep() override;

private:
    // The client windows of the desktop, bottom to top, with their owners.
    std::vector<std::pair<std::uint32_t, ProcessId>> clientWindows() const;
    // The process's client window highest in the stacking order, if it has one.
    std::optional<std::uint32_t> topWindowOf(ProcessId pid) const;
    std::optional<ProcessId> ownerOf(std::uint32_t window) const;
    RunningApplication describe(ProcessId pid, std::optional<std::uint32_t> window) const;
    std::optional<QString> bundleIdentifierOf(ProcessId pid, std::optional<std::uint32_t> window) const;
    // WM_CLASS: the instance name, then the class name; empty without one.
    QStringList windowClassOf(std::optional<std::uint32_t> window) const;
    // The desktop entry a key finds, remembered: the aim describes the application it reads on
    // every move, and a search reads every desktop file.
    std::optional<DesktopEntryIndex::Found> entryFor(const QString& key) const;
    std::optional<DesktopEntryIndex::Found> entryForProgram(const QString& program) const;
    using EntryCache = std::map<QString, std::optional<DesktopEntryIndex::Found>>;
    std::optional<DesktopEntryIndex::Found> remembered(EntryCache& cache, const QString& key,
        const std::function<std::optional<DesktopEntryIndex::Found>()>& find) const;
    void rootPropertyChanged(std::uint32_t property);
    bool readCompositesWindows() const;
    XSettings::Settings desktopSettings() const;
    void checkEndedProcesses();
    void notify(WorkspaceNotificationKind kind, const std::optional<RunningApplication>& application);

    const X11Connection& m_connection;
    X11RootEvents& m_events;
    X11WindowActivation m_activation;
    int m_listener = -1;
    std::uint32_t m_compositorSelection = 0;
    bool m_followsCompositor = false;
    // The first screen's tray selection, whose owner is the tray icons are embedded in.
    std::uint32_t m_traySelection = 0;
    std::atomic<bool> m_composites { false };
    std::uint32_t m_settingsSelection = 0;
    std::uint32_t m_settingsProperty = 0;
    bool m_followsSettings = false;
    // The settings last read; none until they are asked for, and again after a change.
    mutable std::optional<XSettings::Settings> m_settings;
    // Main-thread state of the notifications.
    std::optional<ProcessId> m_lastFrontmost;
    std::set<ProcessId> m_windowOwners;
    std::map<ProcessId, std::pair<RunningApplication, int>> m_leaving; // application, checks left
    QTimer* m_endCheck = nullptr;
    using Observers = std::map<int, std::pair<WorkspaceNotificationKind, NotificationHandler>>;
    std::shared_ptr<Observers> m_observers = std::make_shared<Observers>();
    int m_nextObserver = 0;
    // Applications seen while running, so one that has just ended can still be described.
    mutable std::mutex m_knownMutex;
    mutable std::map<ProcessId, RunningApplication> m_known;
    const DesktopEntryIndex m_entries = DesktopEntryIndex::makeDefault();
    mutable std::mutex m_entryMutex;
    mutable EntryCache m_entryCache;
    mutable EntryCache m_programCache;
    mutable std::map<QStringList, std::optional<QString>> m_nameCache;
    // Read once per process: the aim asks for the date of the application it reads on every move.
    mutable ProcessLaunchDates m_launchDates;
};

} // namespace plim
