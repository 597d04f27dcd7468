// The composition root: the only place in the program that picks the real backends.
//
// The desktop is X11 (through xcb) with the accessibility bus (AT-SPI), all of it built by
// LinuxPlatform, which a benchmark of the main road builds the same way. The one piece without a
// desktop counterpart yet, speaking announcements through a screen reader, goes to the log.
#include "app/control/PlatformEffects.h"
#include "app/control/Relaunch.h"
#include "app/launch/AppDelegate.h"
#include "app/launch/AppRoutes.h"
#include "app/launch/DisplaySession.h"
#include "app/launch/InstanceActivation.h"
#include "app/launch/InstanceLock.h"
#include "app/launch/LaunchRequest.h"
#include "effects/NotificationAnnouncer.h"
#include "effects/QtTextMeasurer.h"
#include "platform/UpdateFeedAddress.h"
#include "platform/linux/InotifyFolderEvents.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxUpdater.h"
#include "platform/linux/ThreadSleeper.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace plim;

// Without a desktop environment's platform theme Qt looks icons up in hicolor alone, which holds
// few applications' icons and no generic ones; GNOME's theme (installed with GTK, inheriting
// hicolor) finds both. A theme the desktop set is kept.
void useAnIconThemeWithApplicationIcons()
{
    const QString current = QIcon::themeName();
    if (!current.isEmpty() && current != QLatin1String("hicolor")) {
        return;
    }
    for (const QString& folder : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(folder + QStringLiteral("/Adwaita/index.theme"))) {
            QIcon::setThemeName(QStringLiteral("Adwaita"));
            return;
        }
    }
}

const QString bundleIdentifier = QStringLiteral("app.plim.Plim");

// How long quitting waits for background work; every read in it has deadlines far below this.
constexpr double quitWait = 10;

// The update feed and the key its signatures are checked with are the build's settings; a build
// without either has no updater, and the update controller then stays not configured.
const QString updateFeedEntry = QStringLiteral(PLIM_UPDATE_FEED_URL);

std::unique_ptr<LinuxUpdater> makeUpdater(const Platform& platform)
{
    const auto feed = UpdateFeedAddress::accept(updateFeedEntry);
    const auto key = MinisignPublicKey::parse(QByteArrayLiteral(PLIM_UPDATE_PUBLIC_KEY));
    if (!feed || !key) {
        return nullptr;
    }
    LinuxUpdater::Configuration configuration { *feed, *key, QStringLiteral(PLIM_VERSION),
        VersionedInstall::forProgram(QCoreApplication::applicationFilePath(), QDir::homePath()) };
    LinuxUpdater::Hooks hooks;
    hooks.relaunch = [](const QString& program) { return Relaunch::start(program, ProcessId(::getpid())); };
    hooks.quit = [] { QCoreApplication::quit(); };
    hooks.tell = [](const QString& message) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Plim"), message);
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    };
    return std::make_unique<LinuxUpdater>(
        std::move(configuration), std::move(hooks), platform.scheduler, platform.defaults, platform.log);
}

// The per-user runtime folder: $XDG_RUNTIME_DIR, else the one Qt makes for the user.
QString runtimeDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!fromEnvironment.isEmpty() && QDir::isAbsolutePath(fromEnvironment)) {
        return fromEnvironment;
    }
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// SIGTERM and SIGINT end the event loop from the loop itself: the handler only writes a byte to
// a socket pair, which the loop reads.
int signalSockets[2] = { -1, -1 };

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

std::unique_ptr<QSocketNotifier> quitOnTerminationSignals(QApplication& application)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0) {
        return nullptr;
    }
    ::fcntl(signalSockets[0], F_SETFL, O_NONBLOCK);
    auto notifier = std::make_unique<QSocketNotifier>(signalSockets[1], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &application, [&application] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalSockets[1], &byte, 1);
        // Not quit(): Qt first asks every window to close, and one that keeps itself for its next
        // opening (the tour) turns the request down, so a signal would leave the program running.
        application.exit(0);
    });
    struct sigaction action { };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return notifier;
}

int runApplication(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    // Asked by scripts and by whoever wants to know which Plim this is; starts nothing.
    if (arguments.size() == 2 && arguments[1] == QStringLiteral("--version")) {
        std::printf("Plim %s\n", PLIM_VERSION);
        return 0;
    }
    if (DisplaySession::of(QProcessEnvironment::systemEnvironment()) == DisplaySession::Kind::wayland) {
        const QString refusal = DisplaySession::waylandRefusal();
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        // Started from a launcher nobody reads standard error: the same words in a window.
        QApplication application(argc, argv);
        QMessageBox alert(QMessageBox::Critical, QStringLiteral("Plim"), refusal);
        alert.setTextFormat(Qt::PlainText);
        alert.exec();
        return 1;
    }
    // The log goes to standard error, and a relaunch (after an update, after the permission
    // guide) inherits it from the process before it: often a pipe that whoever started that one
    // closes once it has ended. A line written there must be lost, not end the program.
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A relaunch waits, a bounded time, for the process that started it to end.
    if (const auto previous = Relaunch::waitTarget(arguments, ProcessId(::getpid()))) {
        ThreadSleeper sleeper;
        Relaunch::waitForExit(
            *previous, Relaunch::processExists, [&](double seconds) { sleeper.sleep(seconds); });
    }

    const LaunchRequest request = LaunchRequest::parse(arguments);
    const QString runtime = runtimeDirectory();
    // Kept open for the whole run: the system releases the lock when the process ends.
    const InstanceLock lock = InstanceLock::acquire(runtime, bundleIdentifier);
    switch (lock.outcome()) {
    case InstanceLock::Outcome::cannotOpen:
        return 0;
    case InstanceLock::Outcome::heldElsewhere:
        InstanceActivation::send(runtime, bundleIdentifier, 2000, request.message());
        return 0;
    case InstanceLock::Outcome::acquired:
        break;
    }

    // The tour's clips play through Qt Multimedia's FFmpeg backend: the GStreamer one needs
    // demuxer and decoder elements a plain desktop may not have.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) {
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    }
    // Qt's accessibility bridge looks at the session's switch once, when the program starts, and
    // never again: started while the switch was off, the program's own windows would stay off
    // the bus after its permission guide turned the switch on, until a restart. Always on, the
    // bridge joins the bus at once; with the switch off nobody listens there, so it costs nothing.
    if (qEnvironmentVariableIsEmpty("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")) {
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plim"));
    QApplication::setApplicationVersion(QStringLiteral(PLIM_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    useAnIconThemeWithApplicationIcons();
    const auto terminationWatch = quitOnTerminationSignals(application);

    LinuxPlatform desktop;
    const Platform& platform = desktop.platform();
    Logger appLog(platform.log, QStringLiteral("app"));
    NotificationAnnouncer announcer(platform.log);
    QtTextMeasurer measurer;
    PlatformEffects effects(platform, announcer, measurer);

    AppDelegate::Hooks hooks;
    hooks.showCriticalAlert = [](const QString& message, const QString& informative, const QString& button) {
        QMessageBox alert(QMessageBox::Critical, QStringLiteral("Plim"), message);
        alert.setTextFormat(Qt::PlainText);
        alert.setInformativeText(informative);
        alert.addButton(button, QMessageBox::AcceptRole);
        alert.exec();
    };
    hooks.terminate = [] { QCoreApplication::exit(0); };
    // The menu bar's coordinator answers the hot keys and owns the windows reached from the
    // status area; it is also told which global shortcuts another program holds.
    InotifyFolderEvents folderEvents;
    std::weak_ptr<AppRoutes> routes;
    hooks.makeControllers = [&folderEvents, &routes](AppEnvironment& environment) -> std::shared_ptr<HotkeyRoutes> {
        MenuBarCoordinator::Hooks menuBarHooks;
        menuBarHooks.quit = [] { QCoreApplication::exit(0); };
        // Status notifier hosts look the icon's symbolic mark up by name in the user's icons, and
        // the desktop entry's icon is found there too.
        menuBarHooks.iconFolder
            = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/icons");
        auto made = std::make_shared<AppRoutes>(environment, folderEvents, std::move(menuBarHooks));
        routes = made;
        return made;
    };
    hooks.showShortcutConflicts = [&routes](const std::vector<HotkeyAction>& conflicts) {
        if (const auto current = routes.lock()) {
            current->menuBar().showShortcutConflicts(conflicts);
        }
    };
    const std::unique_ptr<LinuxUpdater> updater = makeUpdater(platform);
    hooks.updates = { updateFeedEntry, updater.get(), {}, nullptr };
    AppDelegate delegate(platform, effects.environment(),
        AppEnvironment::Options { QCoreApplication::applicationFilePath(), nullptr }, std::move(hooks));

    // A later start either only brings the user back or asks for the settings window on a page.
    std::vector<InstanceActivation::Answer> answers {
        { InstanceActivation::message, [&delegate, &routes] {
             delegate.applicationDidBecomeActive();
             // Starting the program again toggles the history panel; without a status area it is
             // the way to the menu instead.
             const auto current = routes.lock();
             if (!current || !current->menuBar().startedAgain()) {
                 delegate.applicationShouldHandleReopen();
             }
         } },
    };
    for (const SettingsTab tab : allSettingsTabs) {
        answers.push_back({ LaunchRequest::settingsMessage(tab), [&delegate, tab] {
                               delegate.applicationDidBecomeActive();
                               delegate.openSettings(tab);
                           } });
    }
    const auto activation
        = InstanceActivation::listen(runtime, bundleIdentifier, std::move(answers), platform.log);
    QObject::connect(&application, &QGuiApplication::applicationStateChanged, &delegate,
        [&delegate](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) {
                delegate.applicationDidBecomeActive();
            }
        });
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &delegate,
        [&delegate] { delegate.applicationWillTerminate(); });
    QTimer::singleShot(0, &delegate, [&delegate, &appLog, &request, &routes] {
        delegate.applicationDidFinishLaunching();
        if (const auto current = routes.lock()) {
            current->connectUpdates(delegate.updates());
        }
        if (delegate.environment() != nullptr) {
            appLog.notice(QStringLiteral("started"));
            if (request.settings()) {
                delegate.openSettings(*request.settings());
            }
        }
    });
    application.exec();
    // Reads of other applications may still run in the background (a look for a media player
    // after an aim): they end before the services and the bus they use are torn down. Should one
    // hang past all its deadlines, the process ends here rather than crash on its way out.
    if (!desktop.finishBackgroundWork(quitWait)) {
        appLog.error(QStringLiteral("background work did not end at quit"));
        std::_Exit(0);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Whatever happened, the process ends with 0: there is no one to report a status to.
    return runApplication(argc, argv);
}
