/*
 * Answers questions about running applications, their windows, icons and desktop settings on X11,
 * and tells observers when these change. Windows lead to processes through _NET_WM_PID, and
 * processes to names and icons through installed desktop entries. Changes arrive as atoms in
 * rootPropertyChanged(), which either refreshes a kept answer or compares the new state with the
 * remembered one and calls notify(). A process whose last window is gone passes through m_leaving,
 * where a timer waits to see whether it really ends. Two mutexes guard the caches of entries and
 * names and the records of known applications; slow lookups run outside them.
 */
#include "platform/linux/X11Workspace.h"

#include "platform/linux/ProcProcess.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11RootEvents.h"
#include "platform/linux/XSettings.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMimeDatabase>
#include <QPalette>
#include <QTimer>

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace plim {

namespace {

// xcb replies are allocated with malloc, so free is the matching release.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// How long an application whose windows are gone is watched for its end, in checks of 0.25 s.
constexpr int endChecks = 40;
// With 40 checks the watch lasts about 10 s: the first check runs at once, the other 39 come at
// 250 ms steps. A change of the client list runs an extra check, which shortens it.
constexpr int endCheckMilliseconds = 250;

// The [Desktop Entry] value of `key` in a desktop file (unlocalised).
QIcon genericDocumentIcon()
{
    return QIcon::fromTheme(QStringLiteral("text-x-generic"));
}

} // namespace

// The owners and the frontmost application are recorded before the listener is added, so that
// programs already running at the start are the baseline and are not announced as launched or
// activated.
X11Workspace::X11Workspace(const X11Connection& connection, X11RootEvents& events, QObject* parent)
    : QObject(parent)
    , m_connection(connection)
    , m_events(events)
    , m_activation(connection)
{
    for (const auto& [window, pid] : clientWindows()) {
        m_windowOwners.insert(pid);
    }
    if (const auto front = frontmostApplication()) {
        m_lastFrontmost = front->processIdentifier;
    }
    m_endCheck = new QTimer(this);
    m_endCheck->setInterval(endCheckMilliseconds);
    connect(m_endCheck, &QTimer::timeout, this, &X11Workspace::checkEndedProcesses);
    m_listener = m_events.addListener([this](std::uint32_t property) { rootPropertyChanged(property); });
    // The overlays ask at every paint whether windows are blended: the answer is kept, and read
    // again when the compositing manager's selection changes hands. Watched before it is read, so
    // a manager starting in between is not missed.
    m_compositorSelection = m_connection.isValid() ? m_connection.atom("_NET_WM_CM_S0") : 0;
    m_followsCompositor = m_events.watchSelectionOwner(m_compositorSelection);
    if (m_followsCompositor) {
        m_composites = readCompositesWindows();
    }
    // A tray or a status notifier host that starts, ends or takes over from another.
    if (m_connection.isValid()) {
        m_traySelection = m_connection.atom("_NET_SYSTEM_TRAY_S0");
        m_events.watchSelectionOwner(m_traySelection);
    }
    auto* hosts = new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
        QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(hosts, &QDBusServiceWatcher::serviceOwnerChanged, this,
        [this] { notify(WorkspaceNotificationKind::statusAreaDidChange, std::nullopt); });
    // The aim outline asks for the desktop's settings at every move: they are kept until the
    // settings manager changes hands or changes them.
    if (m_connection.isValid()) {
        m_settingsSelection = m_connection.atom("_XSETTINGS_S0");
        m_settingsProperty = m_connection.atom("_XSETTINGS_SETTINGS");
        // If the selection cannot be watched this stays false, and desktopSettings() then reads
        // the settings afresh at each call, since nothing would tell it that a kept copy is stale.
        m_followsSettings = m_events.watchSelectionOwner(m_settingsSelection);
    }
}

X11Workspace::~X11Workspace()
{
    // The listener captures `this`, so it must be gone before the members it uses are.
    m_events.removeListener(m_listener);
}

ProcessId X11Workspace::currentProcessIdentifier() const
{
    return ProcessId(getpid());
}

// Pairs of window and owning process, bottom to top. topWindowOf() and the maps built from this
// list rely on that order: the last window seen for a process is its topmost.
std::vector<std::pair<std::uint32_t, ProcessId>> X11Workspace::clientWindows() const
{
    std::vector<std::pair<std::uint32_t, ProcessId>> windows;
    if (!m_connection.isValid()) {
        return windows;
    }
    xcb_connection_t* c = m_connection.connection();
    auto clients = m_connection.cardinals(m_connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (!clients) {
        // Without a window manager, the mapped top-level windows stand for the clients.
        clients.emplace();
        // The server lists children bottom to top as well, so the order callers rely on holds here
        // too.
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(c, xcb_query_tree(c, m_connection.root()), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            clients->assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    const std::uint32_t pidAtom = m_connection.atom("_NET_WM_PID");
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const std::uint32_t window : *clients) {
        // All requests go out before the first reply is read, so the whole list costs about one
        // round trip and not one per window.
        cookies.push_back(xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    for (std::size_t index = 0; index < clients->size(); ++index) {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookies[index], nullptr));
        // A window that is gone gives no reply, and one without the property gives type None;
        // neither has an owner to report, so both are left out, as is a process id of 0.
        if (reply && reply->type == XCB_ATOM_CARDINAL && reply->format == 32
            && xcb_get_property_value_length(reply.get()) >= 4) {
            const auto pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
            if (pid != 0) {
                windows.emplace_back((*clients)[index], ProcessId(pid));
            }
        }
    }
    return windows;
}

std::optional<ProcessId> X11Workspace::ownerOf(std::uint32_t window) const
{
    const auto pid = m_connection.cardinal(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    if (!pid || *pid == 0) {
        return std::nullopt;
    }
    return ProcessId(*pid);
}

// Tries the sources from the most telling to the vaguest, and prefers a key that leads to an
// installed entry over one that does not. Only when none does, nor the program's file name, is a
// raw identifier returned: the application id or launch file first, then the window class.
std::optional<QString> X11Workspace::bundleIdentifierOf(ProcessId pid, std::optional<std::uint32_t> window) const
{
    // For this process the name is known without asking the server, but desktopFileName() belongs
    // to QGuiApplication, so a plain QCoreApplication goes the general way.
    if (pid == currentProcessIdentifier() && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
        && !QGuiApplication::desktopFileName().isEmpty()) {
        return QGuiApplication::desktopFileName();
    }
    // The first key that finds an installed entry gives its desktop-file id, so the application
    // is named and drawn by its entry: a GTK application id need not be its desktop file's
    // (gtk3-demo calls itself org.gtk.Demo and is installed as gtk3-demo.desktop).
    QStringList ids;
    if (window) {
        if (const auto id = m_connection.bytes(*window, "_GTK_APPLICATION_ID", m_connection.atom("UTF8_STRING"));
            id && !id->isEmpty()) {
            ids << QString::fromUtf8(*id);
        }
    }
    const ProcProcess process(pid);
    if (const auto launched = process.environmentVariable("GIO_LAUNCHED_DESKTOP_FILE");
        launched && launched->endsWith(".desktop")) {
        const QString file = QFileInfo(QString::fromUtf8(*launched)).fileName();
        // Cuts the 8 characters of ".desktop": "foo.desktop" has 11, which leaves "foo".
        ids << file.left(file.size() - 8);
    }
    const QStringList windowClass = windowClassOf(window);
    // The order is application id, launch file, instance name, class name; the first hit wins.
    for (const QString& key : ids + windowClass) {
        if (const std::optional<DesktopEntryIndex::Found> found = entryFor(key)) {
            return found->id;
        }
    }
    if (const std::optional<QString> executable = process.executablePath()) {
        if (const std::optional<DesktopEntryIndex::Found> found = entryForProgram(QFileInfo(*executable).fileName())) {
            return found->id;
        }
    }
    if (!ids.isEmpty()) {
        return ids.front();
    }
    if (!windowClass.isEmpty()) {
        // The class name comes last in the list, after the instance name. If just one of them was
        // set, it is that one.
        return windowClass.back();
    }
    return std::nullopt;
}

QStringList X11Workspace::windowClassOf(std::optional<std::uint32_t> window) const
{
    QStringList names;
    if (!window) {
        return names;
    }
    // WM_CLASS holds the instance name and the class name, each ending in a zero byte.
    if (const auto windowClass = m_connection.bytes(*window, "WM_CLASS", XCB_ATOM_STRING)) {
        // "xterm\0XTerm\0" splits into "xterm", "XTerm" and an empty tail. Taking at most two
        // parts drops the tail, and an empty name is skipped so it is not looked up as a key.
        const QList<QByteArray> parts = windowClass->split('\0');
        for (qsizetype index = 0; index < std::min<qsizetype>(parts.size(), 2); ++index) {
            if (!parts[index].isEmpty()) {
                names << QString::fromUtf8(parts[index]);
            }
        }
    }
    return names;
}

// Looks `key` up in `cache` and runs `find` on a miss. A search without result is stored too, as
// an empty optional, so it is not repeated. The lock is released while `find` runs, so slow
// searches do not block other callers; two threads may then search for the same key, and the later
// one simply stores its result over the first.
std::optional<DesktopEntryIndex::Found> X11Workspace::remembered(EntryCache& cache, const QString& key,
    const std::function<std::optional<DesktopEntryIndex::Found>()>& find) const
{
    {
        std::lock_guard lock(m_entryMutex);
        if (const auto known = cache.find(key); known != cache.end()) {
            return known->second;
        }
    }
    std::optional<DesktopEntryIndex::Found> found = find();
    std::lock_guard lock(m_entryMutex);
    cache.insert_or_assign(key, found);
    return found;
}

// Has a cache of its own because the same text can be both a program's name and an entry's key,
// and the two searches may give different entries.
std::optional<DesktopEntryIndex::Found> X11Workspace::entryForProgram(const QString& program) const
{
    return remembered(m_programCache, program, [&] { return m_entries.findByProgram(program); });
}

std::optional<DesktopEntryIndex::Found> X11Workspace::entryFor(const QString& key) const
{
    return remembered(m_entryCache, key, [&] { return m_entries.find(key); });
}

// Gathers what can be learned of a process from its window, its desktop entry and /proc. It stores
// nothing in m_known and takes no lock on it: callers do that afterwards, with the finished
// record.
RunningApplication X11Workspace::describe(ProcessId pid, std::optional<std::uint32_t> window) const
{
    const ProcProcess process(pid);
    RunningApplication application;
    application.processIdentifier = pid;
    application.bundleIdentifier = bundleIdentifierOf(pid, window);
    if (application.bundleIdentifier) {
        application.bundlePath = urlForApplication(*application.bundleIdentifier);
    }
    const QStringList windowClass = windowClassOf(window);
    QStringList nameKey = windowClass;
    // The identifier always takes the first place, empty if there is none, so a class name cannot
    // be mistaken for an identifier in the key.
    nameKey.prepend(application.bundleIdentifier.value_or(QString()));
    // The outer optional says whether the cache knows the key, the inner one whether a name was
    // found. A remembered "no name" is thus told apart from a key not looked up yet.
    std::optional<std::optional<QString>> named;
    {
        std::lock_guard lock(m_entryMutex);
        if (const auto known = m_nameCache.find(nameKey); known != m_nameCache.end()) {
            named = known->second;
        }
    }
    if (!named) {
        // Remembered whatever the answer: an application no entry names would be looked for
        // through every desktop file again at each move of the aim.
        named = m_entries.applicationName(application.bundleIdentifier, windowClass, QLocale().name());
        std::lock_guard lock(m_entryMutex);
        m_nameCache.insert_or_assign(nameKey, *named);
    }
    application.localizedName = *named;
    // Without a name from the entries the identifier serves, and without that the process's own
    // name.
    if (!application.localizedName) {
        application.localizedName = application.bundleIdentifier ? application.bundleIdentifier : process.name();
    }
    application.launchDate = m_launchDates.launchDate(pid);
    application.executablePath = process.executablePath();
    return application;
}

std::optional<RunningApplication> X11Workspace::runningApplication(ProcessId pid) const
{
    if (pid <= 0) {
        return std::nullopt;
    }
    // An ended process can no longer be described, so the last record kept of it is returned,
    // marked as terminated. One that was never recorded gives nothing.
    if (!ProcProcess(pid).exists()) {
        std::lock_guard lock(m_knownMutex);
        const auto found = m_known.find(pid);
        if (found == m_known.end()) {
            return std::nullopt;
        }
        // Assigned rather than copy-constructed: at -O3 GCC 12 takes the copy-constructed
        // record's optional strings for possibly uninitialised.
        RunningApplication ended;
        ended = found->second;
        ended.isTerminated = true;
        return ended;
    }
    // Described before the lock is taken, since this asks the server and may read files.
    RunningApplication application = describe(pid, topWindowOf(pid));
    std::lock_guard lock(m_knownMutex);
    m_known.insert_or_assign(pid, application);
    return application;
}

std::optional<Date> X11Workspace::launchDate(ProcessId pid) const
{
    // What describe() tells of the date, without the rest.
    return m_launchDates.launchDate(pid);
}

// Gives nothing for a process that owns no listed window, which makes activate() return false for
// it.
std::optional<std::uint32_t> X11Workspace::topWindowOf(ProcessId pid) const
{
    std::uint32_t top = XCB_NONE;
    for (const auto& [window, owner] : clientWindows()) {
        if (owner == pid) {
            top = window; // the list runs bottom to top, so the last one is the top
        }
    }
    if (top == XCB_NONE) {
        return std::nullopt;
    }
    return top;
}

// Goes from the active window to its owner and on to the full record; a desktop with no active
// window, or an active window that names no process, has no frontmost application.
std::optional<RunningApplication> X11Workspace::frontmostApplication() const
{
    const auto active = m_connection.cardinal(m_connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (!active || *active == XCB_NONE) {
        return std::nullopt;
    }
    const auto pid = ownerOf(*active);
    if (!pid) {
        return std::nullopt;
    }
    return runningApplication(*pid);
}

std::vector<RunningApplication> X11Workspace::runningApplications() const
{
    std::map<ProcessId, std::uint32_t> topWindowOf;
    for (const auto& [window, pid] : clientWindows()) {
        // Later windows replace earlier ones, which leaves each process with its topmost. The map
        // also orders the result by process id, not by stacking.
        topWindowOf.insert_or_assign(pid, window);
    }
    std::vector<RunningApplication> applications;
    for (const auto& [pid, window] : topWindowOf) {
        // A window can name a process that is not there any more, so the id alone is not taken as
        // proof.
        if (ProcProcess(pid).exists()) {
            applications.push_back(describe(pid, window));
        }
    }
    std::lock_guard lock(m_knownMutex);
    for (const RunningApplication& application : applications) {
        m_known.insert_or_assign(application.processIdentifier, application);
    }
    return applications;
}

std::vector<RunningApplication> X11Workspace::runningApplications(const QString& bundleIdentifier) const
{
    std::vector<RunningApplication> matching;
    for (RunningApplication& application : runningApplications()) {
        // An application without an identifier holds an empty optional, which equals no string, so
        // it never matches.
        if (application.bundleIdentifier == bundleIdentifier) {
            matching.push_back(std::move(application));
        }
    }
    return matching;
}

bool X11Workspace::isProcessRunning(ProcessId pid) const
{
    // kill() gives 0 and negative ids a different meaning, that of process groups, so they must
    // not reach it. Signal 0 below delivers nothing and just performs the checks.
    if (pid <= 0) {
        return false;
    }
    // A process of another user answers "not permitted", and still runs.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

bool X11Workspace::activate(ProcessId pid)
{
    const std::optional<std::uint32_t> target = topWindowOf(pid);
    return target && m_activation.activate(*target);
}

void X11Workspace::bringToFront(QWindow& window)
{
    m_activation.bringToFront(window);
}

ObserverToken X11Workspace::observe(WorkspaceNotificationKind kind, NotificationHandler handler)
{
    const int id = m_nextObserver++;
    m_observers->emplace(id, std::make_pair(kind, std::move(handler)));
    // The token holds the observers weakly, so it may outlive this object: the removal then finds
    // nothing to lock and does nothing.
    return ObserverToken([weak = std::weak_ptr<Observers>(m_observers), id] {
        if (const auto observers = weak.lock()) {
            observers->erase(id);
        }
    });
}

void X11Workspace::notify(WorkspaceNotificationKind kind, const std::optional<RunningApplication>& application)
{
    const WorkspaceNotification notification { kind, application };
    // Handlers run from a copy, so one may add or remove observers without disturbing the loop.
    // The look into the live map before each call skips an observer that an earlier handler has
    // just removed; one added meanwhile waits for the next notification.
    const Observers observers = *m_observers;
    for (const auto& [id, entry] : observers) {
        if (entry.first == kind && m_observers->count(id) != 0) {
            entry.second(notification);
        }
    }
}

void X11Workspace::rootPropertyChanged(std::uint32_t property)
{
    // Members that hold an atom can be 0, as the compositor's selection is without a valid
    // connection, and must not match by accident.
    if (property == 0) {
        return;
    }
    if ((property == m_settingsSelection || property == m_settingsProperty) && m_followsSettings) {
        // Dropped here and read again by the next desktopSettings(), so several changes in a row
        // cost one read.
        m_settings.reset();
    } else if (property == m_compositorSelection && m_followsCompositor) {
        m_composites = readCompositesWindows();
    } else if (property == m_traySelection) {
        notify(WorkspaceNotificationKind::statusAreaDidChange, std::nullopt);
    } else if (property == m_connection.atom("_NET_ACTIVE_WINDOW")) {
        const std::optional<RunningApplication> front = frontmostApplication();
        const std::optional<ProcessId> pid
            = front ? std::optional<ProcessId>(front->processIdentifier) : std::nullopt;
        // Moving the focus between two windows of one application does not activate anything.
        if (pid != m_lastFrontmost && front) {
            notify(WorkspaceNotificationKind::didActivateApplication, front);
        }
        // Stored even when nothing is in front. If focus goes from A to no window and back to A,
        // the middle step is silent but clears the record, and A is announced again.
        m_lastFrontmost = pid;
    } else if (property == m_connection.atom("_NET_CURRENT_DESKTOP")) {
        notify(WorkspaceNotificationKind::activeSpaceDidChange, std::nullopt);
    } else if (property == m_connection.atom("_NET_CLIENT_LIST")) {
        // The launch and end of applications are derived from the set of processes that own
        // windows, compared with the set from the previous change.
        std::map<ProcessId, std::uint32_t> owners;
        for (const auto& [window, pid] : clientWindows()) {
            owners.insert_or_assign(pid, window);
        }
        for (const auto& [pid, window] : owners) {
            if (m_windowOwners.count(pid) == 0) {
                // A process that shows a window again while it was being watched for its end is no
                // longer leaving. It has dropped out of m_windowOwners, so it is announced as
                // launched once more.
                m_leaving.erase(pid);
                const RunningApplication launched = describe(pid, window);
                {
                    std::lock_guard lock(m_knownMutex);
                    m_known.insert_or_assign(pid, launched);
                }
                // Called after the lock is released, since a handler may well ask
                // runningApplication(), which takes the same mutex.
                notify(WorkspaceNotificationKind::didLaunchApplication, launched);
            }
        }
        for (const ProcessId pid : m_windowOwners) {
            if (owners.count(pid) == 0) {
                std::lock_guard lock(m_knownMutex);
                const auto known = m_known.find(pid);
                RunningApplication application = known != m_known.end() ? known->second : RunningApplication { pid };
                // Losing the last window is not yet an end, so nothing is announced here: the
                // record is set aside, while it can still be had, for checkEndedProcesses() to
                // decide.
                m_leaving.insert_or_assign(pid, std::make_pair(application, endChecks));
            }
        }
        // Replaced only after both comparisons, which need the old set.
        m_windowOwners.clear();
        for (const auto& [pid, window] : owners) {
            m_windowOwners.insert(pid);
        }
        // Run at once, so that a process already gone is announced without waiting for the timer,
        // which this call also starts if any are left.
        checkEndedProcesses();
    }
}

void X11Workspace::checkEndedProcesses()
{
    for (auto each = m_leaving.begin(); each != m_leaving.end();) {
        auto& [application, checksLeft] = each->second;
        if (!isProcessRunning(each->first)) {
            // `application` refers into the map element, so it is copied before the erase that
            // destroys it.
            RunningApplication ended = application;
            ended.isTerminated = true;
            each = m_leaving.erase(each);
            notify(WorkspaceNotificationKind::didTerminateApplication, ended);
        } else if (--checksLeft <= 0) {
            // Still running without windows: a background process now, not an ended one.
            each = m_leaving.erase(each);
        } else {
            ++each;
        }
    }
    // The timer runs only while some process is being watched, so an idle desktop causes no
    // wake-ups.
    if (m_leaving.empty()) {
        m_endCheck->stop();
    } else if (!m_endCheck->isActive()) {
        m_endCheck->start();
    }
}

std::optional<QString> X11Workspace::urlForApplication(const QString& bundleIdentifier) const
{
    // An identifier is a file name, never a path: one with a separator names no application.
    if (bundleIdentifier.isEmpty() || bundleIdentifier.contains(QLatin1Char('/'))) {
        return std::nullopt;
    }
    const std::optional<DesktopEntryIndex::Found> found = entryFor(bundleIdentifier);
    return found ? std::optional<QString>(found->path) : std::nullopt;
}

QIcon X11Workspace::iconForFile(const QString& path) const
{
    if (path.endsWith(QStringLiteral(".desktop"))) {
        // Read straight from the given path and not through the index, so a desktop file that is
        // not installed has its icon too.
        const std::optional<DesktopEntry> entry = DesktopEntryIndex::read(path);
        if (const auto name = entry ? entry->value(QStringLiteral("Icon")) : std::nullopt;
            name && !name->isEmpty()) {
            // An Icon value is either an absolute path to an image or a name to look up in the
            // icon theme. If neither yields an icon, the generic program icon below is used.
            const QIcon icon = QFileInfo(*name).isAbsolute() ? QIcon(*name) : QIcon::fromTheme(*name);
            if (!icon.isNull()) {
                return icon;
            }
        }
        return QIcon::fromTheme(QStringLiteral("application-x-executable"), genericDocumentIcon());
    }
    return iconForContentType(QMimeDatabase().mimeTypeForFile(path).name());
}

QIcon X11Workspace::iconForContentType(const QString& mimeType) const
{
    const QMimeType type = QMimeDatabase().mimeTypeForName(mimeType);
    if (type.isValid()) {
        // Falls back step by step: for text/plain the theme is asked for "text-plain", then for
        // the generic "text-x-generic". The fallback argument is evaluated first, but is used only
        // if the theme lacks the specific name.
        const QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
        if (!icon.isNull()) {
            return icon;
        }
    }
    return genericDocumentIcon();
}

bool X11Workspace::openURL(const QUrl& url)
{
    // Text such as "docs/page" parses as a valid relative URL, so the scheme is tested on its own.
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool X11Workspace::activateFileViewerSelecting(const std::vector<QString>& paths)
{
    if (paths.empty()) {
        return false;
    }
    QStringList uris;
    for (const QString& path : paths) {
        uris.append(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded));
    }
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.interface() != nullptr) {
        // A file manager that is not running still counts if the bus can start it on demand. A
        // failed query yields false or an empty list, which leads to the fallback.
        const bool available = bus.interface()->isServiceRegistered(service).value()
            || bus.interface()->activatableServiceNames().value().contains(service);
        if (available) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
            call << uris << QString();
            constexpr int timeoutMilliseconds = 5000;
            // Blocks the caller for up to 5 s. An error reply or a timeout is not final: control
            // goes on to opening the folder.
            if (bus.call(call, QDBus::Block, timeoutMilliseconds).type() == QDBusMessage::ReplyMessage) {
                return true;
            }
        }
    }
    // Without a file manager that selects, show the folder that holds the first item.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath()));
}

bool X11Workspace::compositesWindows() const
{
    // The kept answer is good only while changes of the selection are reported; otherwise the
    // server is asked each time.
    return m_followsCompositor ? m_composites.load() : readCompositesWindows();
}

bool X11Workspace::readCompositesWindows() const
{
    xcb_connection_t* c = m_connection.connection();
    if (c == nullptr || !m_connection.isValid()) {
        return false;
    }
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, m_connection.atom("_NET_WM_CM_S0")), nullptr));
    // A compositing manager holds this selection for as long as it runs, so having an owner is the
    // whole test.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

XSettings::Settings X11Workspace::desktopSettings() const
{
    if (!m_followsSettings) {
        return XSettings::read(m_connection);
    }
    if (!m_settings) {
        const std::uint32_t manager = XSettings::manager(m_connection);
        // Watched before they are read, so a change in between is announced. A manager gone
        // meanwhile is announced too (its selection's window is destroyed).
        if (manager != XCB_NONE && !m_events.watchWindowProperties(manager)) {
            // Returned without being kept, so the next call tries again with whatever manager is
            // there then.
            return {};
        }
        // Kept until rootPropertyChanged() resets it, which a new manager or a changed property
        // brings about.
        m_settings = XSettings::readFrom(m_connection, manager);
    }
    return *m_settings;
}

bool X11Workspace::accessibilityDisplayShouldReduceMotion() const
{
    const auto animations = XSettings::integer(desktopSettings(), "Gtk/EnableAnimations");
    // Only an explicit 0 asks for less motion; a desktop that does not publish the setting keeps
    // its animations.
    return animations && *animations == 0;
}

std::optional<Appearance> X11Workspace::effectiveAppearance() const
{
    if (const auto theme = XSettings::string(desktopSettings(), "Net/ThemeName"); theme && !theme->isEmpty()) {
        // The theme's name decides, whatever its case: "Example-Dark" is dark, and a name without
        // "dark" in it counts as light.
        return theme->toLower().contains("dark") ? Appearance::dark : Appearance::light;
    }
    // With no theme name the palette has to tell, and that needs a QGuiApplication; without one
    // the appearance is unknown. Lightness runs from 0 to 255, so 128 splits it in the middle.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return std::nullopt;
    }
    constexpr int middleLightness = 128;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < middleLightness ? Appearance::dark
                                                                                           : Appearance::light;
}

void X11Workspace::beep()
{
    if (m_connection.isValid()) {
        // A volume of 0 percent means the user's base bell volume, not silence. The request has no
        // reply to wait for, so without the flush it could sit in the output buffer and sound
        // late.
        xcb_bell(m_connection.connection(), 0);
        m_connection.flush();
    }
}

} // namespace plim
