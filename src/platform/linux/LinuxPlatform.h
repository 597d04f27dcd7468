#pragma once

#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/linux/AtspiAccessibility.h"
#include "platform/linux/GSettingsDesktopScrollSettings.h"
#include "platform/linux/JsonFileDefaultsStore.h"
#include "platform/linux/QtClock.h"
#include "platform/linux/QtScheduler.h"
#include "platform/linux/StderrLog.h"
#include "platform/linux/ThreadSleeper.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11EventSystem.h"
#include "platform/linux/X11FirstFrame.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11MarkStacking.h"
#include "platform/linux/X11Pasteboard.h"
#include "platform/linux/X11Permissions.h"
#include "platform/linux/X11PointerDevices.h"
#include "platform/linux/X11RootEvents.h"
#include "platform/linux/X11ScreenCapture.h"
#include "platform/linux/X11Screens.h"
#include "platform/linux/X11WindowHints.h"
#include "platform/linux/X11Workspace.h"

#include <QString>

namespace plim {

// The real desktop: every backend of an X11 session with the accessibility bus, built in the
// order they lean on each other and handed out as one `Platform`. The program builds it once in
// `main`; a benchmark that runs the program's services on the real desktop builds it the same way,
// so the two never wire the backends differently.
//
// Settings are read from and written to "<configDirectory>/app.plim.Plim.json" (the file of the
// former id, "app.plim.mac.json", renamed to it at the first start that finds it); the log goes to
// standard error. Hot keys or input events that the display cannot offer are logged as errors
// here and answered as refusals by their facility; nothing else can fail at construction.
//
// Needs a QApplication on the xcb platform, made before and destroyed after this object. Main
// thread only; not copyable.
class LinuxPlatform final {
public:
    struct Options {
        // Where the settings file lives.
        QString configDirectory = JsonFileDefaultsStore::defaultConfigDirectory();
        // The least severe log line written.
        LogLevel minimumLogLevel = LogLevel::debug;
    };

    explicit LinuxPlatform(Options options);
    LinuxPlatform()
        : LinuxPlatform(Options {})
    {
    }
    ~LinuxPlatform();
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    const Platform& platform() const { return m_platform; }

    // At quit, after the event loop has ended and before the program's services go: reads of
    // other applications still running in the background are cut short and waited for, at most
    // `seconds`, and no more background work starts. Whether all of it has ended.
    bool finishBackgroundWork(double seconds);

    // The backends themselves, for a caller that drives the desktop (a benchmark posting keys).
    X11EventSystem& eventSystem() { return m_eventSystem; }
    X11Pasteboard& pasteboard() { return m_pasteboard; }
    // The accessibility backend, for a benchmark that counts (or traces) what it sends.
    AtspiAccessibility& accessibility() { return m_accessibility; }
    StderrLog& log() { return m_log; }

private:
    QtClock m_clock;
    QtScheduler m_scheduler;
    StderrLog m_log;
    Defaults m_defaults;
    X11Pasteboard m_pasteboard;
    AtspiAccessibility m_accessibility;
    ThreadSleeper m_sleeper;
    X11Connection m_connection;
    X11RootEvents m_rootEvents;
    X11Screens m_screens;
    // Every window of ours: shown with its first frame, with the type and states of its role; the
    // marks over other applications below our own windows.
    X11FirstFrame m_firstFrame;
    X11WindowHints m_windowHints;
    X11MarkStacking m_markStacking;
    // After the screens: a press's place is mapped through them.
    X11HotKeys m_hotKeys;
    X11Workspace m_workspace;
    X11Permissions m_permissions;
    X11ScreenCapture m_screenCapture;
    X11EventSystem m_eventSystem;
    X11PointerDevices m_pointerDevices;
    GSettingsDesktopScrollSettings m_desktopScrollSettings;
    Platform m_platform;
};

} // namespace plim
