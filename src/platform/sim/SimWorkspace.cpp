/*
 * Holds the scripted state of a desktop's applications behind one mutex and records what the
 * program asks of it. Methods that change applications or focus follow one pattern: update the
 * state under the lock, copy the application concerned, release the lock, then call notify().
 * Observers may run inside notify() and call back into this class, which would deadlock if the
 * non-recursive mutex were still held. The remaining setters and getters just lock and then store
 * or copy a value.
 */
#include "platform/sim/SimWorkspace.h"

#include <QWindow>

namespace plim::sim {

ProcessId SimWorkspace::currentProcessIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_own;
}

// Also returns an application marked as terminated, until quit() removes it; callers that need a
// live one must look at isTerminated.
std::optional<RunningApplication> SimWorkspace::runningApplication(ProcessId pid) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_applications.find(pid);
    if (found == m_applications.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The caller must hold m_mutex. The front id may name an application that was never launched,
// since setFrontmost() does not check it; the answer is then empty.
std::optional<RunningApplication> SimWorkspace::frontmostLocked() const
{
    if (!m_frontmost) {
        return std::nullopt;
    }
    const auto found = m_applications.find(*m_frontmost);
    if (found == m_applications.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const
{
    std::lock_guard lock(m_mutex);
    return frontmostLocked();
}

// The map is keyed by process id, so the result is in ascending id order, not in launch order.
std::vector<RunningApplication> SimWorkspace::runningApplications() const
{
    std::lock_guard lock(m_mutex);
    std::vector<RunningApplication> running;
    for (const auto& [pid, application] : m_applications) {
        if (!application.isTerminated) {
            running.push_back(application);
        }
    }
    return running;
}

std::vector<RunningApplication> SimWorkspace::runningApplications(const QString& bundleIdentifier) const
{
    std::vector<RunningApplication> matching;
    // The other overload takes the lock itself, so this one must not hold it; the filter works on
    // the returned copy and can move out of it.
    for (RunningApplication& application : runningApplications()) {
        if (application.bundleIdentifier == bundleIdentifier) {
            matching.push_back(std::move(application));
        }
    }
    return matching;
}

bool SimWorkspace::isProcessRunning(ProcessId pid) const
{
    std::lock_guard lock(m_mutex);
    // Our own id and the ids from setProcessRunning() count as running without an entry in
    // m_applications. An application counts only until it is marked as terminated.
    if (pid == m_own || m_otherProcesses.count(pid) != 0) {
        return true;
    }
    const auto found = m_applications.find(pid);
    return found != m_applications.end() && !found->second.isTerminated;
}

void SimWorkspace::bringToFront(QWindow& window)
{
    {
        std::lock_guard lock(m_mutex);
        m_broughtToFront.push_back(&window);
    }
    // Called after the lock is released, as activating a window can run handlers that ask this
    // workspace something.
    window.requestActivate();
}

std::vector<const QWindow*> SimWorkspace::windowsBroughtToFront() const
{
    std::lock_guard lock(m_mutex);
    return m_broughtToFront;
}

bool SimWorkspace::activate(ProcessId pid)
{
    std::optional<RunningApplication> activated;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_applications.find(pid);
        // A refused attempt returns before anything is recorded, so activations() lists successful
        // requests only.
        if (m_activationRefused || found == m_applications.end() || found->second.isTerminated) {
            return false;
        }
        m_activations.push_back(pid);
        // Activating the application already in front succeeds and is recorded, but nothing
        // changed, so no notification goes out.
        if (m_frontmost == pid) {
            return true;
        }
        m_frontmost = pid;
        activated = found->second;
    }
    notify(WorkspaceNotificationKind::didActivateApplication, activated);
    return true;
}

ObserverToken SimWorkspace::observe(WorkspaceNotificationKind kind, NotificationHandler handler)
{
    std::lock_guard lock(m_mutex);
    return m_observers[kind].add(std::move(handler));
}

std::optional<QString> SimWorkspace::urlForApplication(const QString& bundleIdentifier) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_installed.find(bundleIdentifier);
    if (found == m_installed.end()) {
        return std::nullopt;
    }
    return found->second;
}

QIcon SimWorkspace::iconForFile(const QString& path) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_fileIcons.find(path);
    return found == m_fileIcons.end() ? QIcon() : found->second;
}

QIcon SimWorkspace::iconForContentType(const QString& mimeType) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_typeIcons.find(mimeType);
    return found == m_typeIcons.end() ? QIcon() : found->second;
}

bool SimWorkspace::openURL(const QUrl& url)
{
    std::lock_guard lock(m_mutex);
    // An invalid URL fails like a desktop without an application for links, and neither is
    // recorded in openedURLs().
    if (!m_opensURLs || !url.isValid()) {
        return false;
    }
    m_openedURLs.push_back(url);
    return true;
}

bool SimWorkspace::activateFileViewerSelecting(const std::vector<QString>& paths)
{
    std::lock_guard lock(m_mutex);
    if (!m_revealsFiles || paths.empty()) {
        return false;
    }
    m_revealed.push_back(paths);
    return true;
}

bool SimWorkspace::accessibilityDisplayShouldReduceMotion() const
{
    std::lock_guard lock(m_mutex);
    return m_reduceMotion;
}

std::optional<Appearance> SimWorkspace::effectiveAppearance() const
{
    std::lock_guard lock(m_mutex);
    return m_appearance;
}

void SimWorkspace::beep()
{
    std::lock_guard lock(m_mutex);
    ++m_beeps;
}

void SimWorkspace::setCurrentProcessIdentifier(ProcessId pid)
{
    std::lock_guard lock(m_mutex);
    m_own = pid;
}

void SimWorkspace::launch(RunningApplication application)
{
    bool isNew = false;
    {
        std::lock_guard lock(m_mutex);
        const ProcessId pid = application.processIdentifier;
        const auto found = m_applications.find(pid);
        // An id whose application was marked as terminated counts as new, so reusing it is
        // announced as a launch. Launching over a live entry replaces its data silently.
        isNew = found == m_applications.end() || found->second.isTerminated;
        m_applications.insert_or_assign(pid, application);
    }
    if (isNew) {
        notify(WorkspaceNotificationKind::didLaunchApplication, application);
    }
}

// Unknown or already terminated ids are ignored, so a second call announces nothing. m_frontmost
// is left alone: an ended application can still be reported as frontmost until quit() or a change
// of focus.
void SimWorkspace::markTerminated(ProcessId pid)
{
    std::optional<RunningApplication> ended;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_applications.find(pid); found != m_applications.end() && !found->second.isTerminated) {
            found->second.isTerminated = true;
            ended = found->second;
        }
    }
    if (ended) {
        notify(WorkspaceNotificationKind::didTerminateApplication, ended);
    }
}

void SimWorkspace::quit(ProcessId pid)
{
    std::optional<RunningApplication> ended;
    {
        std::lock_guard lock(m_mutex);
        if (const auto found = m_applications.find(pid); found != m_applications.end()) {
            if (!found->second.isTerminated) {
                ended = found->second;
                // The entry is about to be erased, so the flag is set on the copy that the
                // observers receive.
                ended->isTerminated = true;
            }
            m_applications.erase(found);
        }
        // The front is cleared without an activation notice; observers hear only of the
        // termination, and only if it was not announced before.
        if (m_frontmost == pid) {
            m_frontmost.reset();
        }
    }
    if (ended) {
        notify(WorkspaceNotificationKind::didTerminateApplication, ended);
    }
}

void SimWorkspace::setFrontmost(std::optional<ProcessId> pid)
{
    std::optional<RunningApplication> activated;
    {
        std::lock_guard lock(m_mutex);
        // Optionals compare by content, so clearing an already empty front also ends here without
        // a notification.
        if (m_frontmost == pid) {
            return;
        }
        m_frontmost = pid;
        // Stays empty when pid is empty or unknown, and the activation is announced all the same,
        // so handlers must cope with a notification that has no application. Unlike activate(),
        // this adds nothing to activations().
        activated = frontmostLocked();
    }
    notify(WorkspaceNotificationKind::didActivateApplication, activated);
}

void SimWorkspace::changeStatusArea() { notify(WorkspaceNotificationKind::statusAreaDidChange, std::nullopt); }

void SimWorkspace::switchSpace()
{
    notify(WorkspaceNotificationKind::activeSpaceDidChange, std::nullopt);
}

// Touches only the set of other processes. Passing false does not end an application with the same
// id, which isProcessRunning() still finds in m_applications.
void SimWorkspace::setProcessRunning(ProcessId pid, bool running)
{
    std::lock_guard lock(m_mutex);
    if (running) {
        m_otherProcesses.insert(pid);
    } else {
        m_otherProcesses.erase(pid);
    }
}

void SimWorkspace::setActivationRefused(bool refused)
{
    std::lock_guard lock(m_mutex);
    m_activationRefused = refused;
}

void SimWorkspace::install(const QString& bundleIdentifier, const QString& path)
{
    std::lock_guard lock(m_mutex);
    m_installed.insert_or_assign(bundleIdentifier, path);
}

void SimWorkspace::setIconForFile(const QString& path, const QIcon& icon)
{
    std::lock_guard lock(m_mutex);
    m_fileIcons.insert_or_assign(path, icon);
}

void SimWorkspace::setIconForContentType(const QString& mimeType, const QIcon& icon)
{
    std::lock_guard lock(m_mutex);
    m_typeIcons.insert_or_assign(mimeType, icon);
}

void SimWorkspace::setOpensURLs(bool opens)
{
    std::lock_guard lock(m_mutex);
    m_opensURLs = opens;
}

void SimWorkspace::setRevealsFiles(bool reveals)
{
    std::lock_guard lock(m_mutex);
    m_revealsFiles = reveals;
}

void SimWorkspace::setReduceMotion(bool reduce)
{
    std::lock_guard lock(m_mutex);
    m_reduceMotion = reduce;
}

void SimWorkspace::setAppearance(std::optional<Appearance> appearance)
{
    std::lock_guard lock(m_mutex);
    m_appearance = appearance;
}

void SimWorkspace::setNotificationQueue(SerialQueue* queue)
{
    std::lock_guard lock(m_mutex);
    for (const WorkspaceNotificationKind kind :
        { WorkspaceNotificationKind::didActivateApplication, WorkspaceNotificationKind::didLaunchApplication,
            WorkspaceNotificationKind::didTerminateApplication, WorkspaceNotificationKind::activeSpaceDidChange }) {
        // Indexing creates a missing entry, so a queue can be set before the first observe() of
        // that kind; later observers join the same entry.
        m_observers[kind].setQueue(queue);
    }
}

std::vector<ProcessId> SimWorkspace::activations() const
{
    std::lock_guard lock(m_mutex);
    return m_activations;
}

std::vector<QUrl> SimWorkspace::openedURLs() const
{
    std::lock_guard lock(m_mutex);
    return m_openedURLs;
}

std::vector<std::vector<QString>> SimWorkspace::revealedFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_revealed;
}

int SimWorkspace::beeps() const
{
    std::lock_guard lock(m_mutex);
    return m_beeps;
}

// Must be called without m_mutex held, because it takes the lock itself.
void SimWorkspace::notify(WorkspaceNotificationKind kind, std::optional<RunningApplication> application)
{
    SimObservers<WorkspaceNotification>* observers = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // The pointer stays good after the lock is released: map nodes do not move when other
        // kinds are added, and no method here erases an entry.
        observers = &m_observers[kind];
    }
    observers->notify(WorkspaceNotification { kind, std::move(application) });
}

} // namespace plim::sim
