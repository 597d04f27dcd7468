#pragma once

#include "platform/Appearance.h"
#include "platform/ObserverToken.h"
#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"
#include "platform/WorkspaceNotification.h"

#include <QIcon>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

class QWindow;

namespace plim {

// The running applications of the desktop, and what the desktop does for them: bringing one to
// the front, opening a link, showing a file in the file manager, the user's wishes for motion and
// looks.
//
// Threads: the queries (current process, running applications, frontmost, process probe) may
// be called from any thread; answers are taken fresh at each call, synchronously, and nothing
// is cached for the caller. Everything else is main-thread only; notifications are delivered on
// the main queue, never inside a call to this interface. Nothing throws: what cannot be found is
// absent, what cannot be done answers false.
class Workspace {
public:
    using NotificationHandler = std::function<void(const WorkspaceNotification&)>;

    virtual ~Workspace() = default;

    // This process's own id.
    virtual ProcessId currentProcessIdentifier() const = 0;

    // The application running as `pid`; absent when no application has that id. An application
    // that has just ended may still be answered, with isTerminated set.
    virtual std::optional<RunningApplication> runningApplication(ProcessId pid) const = 0;

    // When the process running as `pid` started, as runningApplication tells it; absent when no
    // process has that id or its start is not known. A backend that can read the start alone,
    // without describing the whole application, answers it faster.
    virtual std::optional<Date> launchDate(ProcessId pid) const
    {
        const std::optional<RunningApplication> running = runningApplication(pid);
        return running && !running->isTerminated ? running->launchDate : std::nullopt;
    }

    // The application that has the keyboard focus, when there is one.
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // The applications that show windows, each once, in no particular order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // The running applications with exactly this bundle identifier, in the order the desktop
    // gives them.
    virtual std::vector<RunningApplication> runningApplications(const QString& bundleIdentifier) const = 0;

    // Whether a process with this id exists (it may be an application or not). Asks the system
    // afresh; does not signal the process.
    virtual bool isProcessRunning(ProcessId pid) const = 0;

    // Brings the application's front window to the front and gives it the keyboard focus. False
    // when it has no window to activate or the desktop refused.
    virtual bool activate(ProcessId pid) = 0;

    // Brings a window of this program to the front and gives it the keyboard focus, as the user
    // asked for it (a shortcut, the menu); a window shown a moment ago comes forward as soon as
    // the desktop shows it. The program takes the window for active only once the desktop has
    // moved the focus to it, so a focus change still on its way — the end of the key grab of the
    // shortcut that opened it, which hands the focus back to the window that had it — cannot
    // take the activation back. No answer: a desktop that refuses leaves the window where it is.
    virtual void bringToFront(QWindow& window) = 0;

    // Calls `handler` on the main queue for each notification of `kind`. The observation lasts as
    // long as the token.
    virtual ObserverToken observe(WorkspaceNotificationKind kind, NotificationHandler handler) = 0;

    // Where the application with the bundle identifier is installed (its desktop file); none when
    // no installed application has it.
    virtual std::optional<QString> urlForApplication(const QString& bundleIdentifier) const = 0;

    // The icon the desktop shows for the file at `path` (for an application's desktop file, the
    // application's icon); a generic document icon when it has none.
    virtual QIcon iconForFile(const QString& path) const = 0;

    // The icon the desktop shows for files of a MIME type; a generic document icon when it has
    // none.
    virtual QIcon iconForContentType(const QString& mimeType) const = 0;

    // Opens the link with the application the desktop chooses for it. False when none took it.
    virtual bool openURL(const QUrl& url) = 0;

    // Shows the files in the file manager with them selected (several in one folder window where
    // the file manager can). False when `paths` is empty or nothing could be shown.
    virtual bool activateFileViewerSelecting(const std::vector<QString>& paths) = 0;

    // True while the user asks the desktop to reduce motion; false when the desktop has no such
    // setting.
    virtual bool accessibilityDisplayShouldReduceMotion() const = 0;

    // The look the desktop asks applications to draw with; absent while it cannot be told.
    virtual std::optional<Appearance> effectiveAppearance() const = 0;

    // True while a compositing manager blends windows with what lies below them, so the
    // transparent parts of a window show the desktop; false where they would show black.
    virtual bool compositesWindows() const = 0;

    // The desktop's alert sound.
    virtual void beep() = 0;
};

} // namespace plim
