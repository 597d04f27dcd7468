#pragma once

#include "platform/Workspace.h"
#include "platform/sim/SimObservers.h"

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace plim::sim {

// The running applications of the simulated desktop. The simulated accessibility interface
// registers the applications of the desktops it loads here; tests may also add, end and focus
// applications directly, install applications (with a desktop file path), set icons and the
// desktop's preferences, and read back what the program asked for (activations, opened links,
// revealed files, beeps).
//
// Notifications reach the observers at once, inside the call that causes them (the scripting
// calls and activate), unless they go through a queue (setNotificationQueue: then on a later turn
// of that queue, as on a real desktop). Icons: the one set for the path or type, else a null icon
// that stands for the generic one. Thread-safe.
class SimWorkspace final : public Workspace {
public:
    static constexpr ProcessId defaultOwnProcessIdentifier = 4242;

    SimWorkspace() = default;
    SimWorkspace(const SimWorkspace&) = delete;
    SimWorkspace& operator=(const SimWorkspace&) = delete;

    ProcessId currentProcessIdentifier() const override;
    std::optional<RunningApplication> runningApplication(ProcessId pid) const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> runningApplications() const override;
    std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) const override;
    bool isProcessRunning(ProcessId pid) const override;
    bool activate(ProcessId pid) override;
    // Recorded, and the window activated as the desktop would (at once).
    void bringToFront(QWindow& window) override;
    ObserverToken observe(WorkspaceNotificationKind kind, NotificationHandler handler) override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) const override;
    QIcon iconForFile(const QString& path) const override;
    QIcon iconForContentType(const QString& mimeType) const override;
    bool openURL(const QUrl& url) override;
    bool activateFileViewerSelecting(const std::vector<QString>& paths) override;
    bool accessibilityDisplayShouldReduceMotion() const override;
    bool compositesWindows() const override { return m_composites; }
    std::optional<Appearance> effectiveAppearance() const override;
    void beep() override;

    void setCurrentProcessIdentifier(ProcessId pid);
    // Adds the application, or replaces the one with its id (a later process that got the id).
    // A new id is announced as launched.
    void launch(RunningApplication application);
    // The application stays known for a moment with isTerminated set, as a just-ended one does;
    // announced as terminated.
    void markTerminated(ProcessId pid);
    // The application is gone: nothing is known about its id any more (announced as terminated
    // unless markTerminated did already).
    void quit(ProcessId pid);
    // Brings the application to the front (announced as activated when it changes) or leaves
    // none in front.
    void setFrontmost(std::optional<ProcessId> pid);
    // The user switches to another workspace.
    void switchSpace();
    // A status area (a tray, a status notifier host) appears, goes or changes hands.
    void changeStatusArea();
    // A process that is not an application (or not one the desktop shows) but runs.
    void setProcessRunning(ProcessId pid, bool running);
    // Whether an application may be activated (a desktop may refuse); true by default.
    void setActivationRefused(bool refused);
    void install(const QString& bundleIdentifier, const QString& path);
    void setIconForFile(const QString& path, const QIcon& icon);
    void setIconForContentType(const QString& mimeType, const QIcon& icon);
    // Whether the desktop has an application for links and a file manager; both true by default.
    void setOpensURLs(bool opens);
    void setRevealsFiles(bool reveals);
    void setReduceMotion(bool reduce);
    // Whether a compositing manager runs; it does until told otherwise.
    void setCompositesWindows(bool composites) { m_composites = composites; }
    void setAppearance(std::optional<Appearance> appearance);
    void setNotificationQueue(SerialQueue* queue);

    std::vector<ProcessId> activations() const;
    // The windows of ours brought to the front, in order (the same window once per call).
    std::vector<const QWindow*> windowsBroughtToFront() const;
    std::vector<QUrl> openedURLs() const;
    // Each call of activateFileViewerSelecting that showed something, with its paths.
    std::vector<std::vector<QString>> revealedFiles() const;
    int beeps() const;

private:
    void notify(WorkspaceNotificationKind kind, std::optional<RunningApplication> application);
    std::optional<RunningApplication> frontmostLocked() const;

    mutable std::mutex m_mutex;
    ProcessId m_own = defaultOwnProcessIdentifier;
    std::map<ProcessId, RunningApplication> m_applications;
    std::optional<ProcessId> m_frontmost;
    std::set<ProcessId> m_otherProcesses;
    std::map<QString, QString> m_installed;
    std::map<QString, QIcon> m_fileIcons;
    std::map<QString, QIcon> m_typeIcons;
    bool m_activationRefused = false;
    bool m_opensURLs = true;
    bool m_revealsFiles = true;
    bool m_reduceMotion = false;
    bool m_composites = true;
    std::optional<Appearance> m_appearance = Appearance::light;
    std::vector<ProcessId> m_activations;
    std::vector<const QWindow*> m_broughtToFront;
    std::vector<QUrl> m_openedURLs;
    std::vector<std::vector<QString>> m_revealed;
    int m_beeps = 0;
    std::map<WorkspaceNotificationKind, SimObservers<WorkspaceNotification>> m_observers;
};

} // namespace plim::sim
