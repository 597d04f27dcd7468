#pragma once

#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace plim {

class Accessibility;
class Workspace;

// Which running applications Plim cannot read yet once the accessibility bus is on, by name, so
// the guide can tell the user what to do: applications that expose nothing on the bus though their
// toolkit has a bridge to it were started while it was off and must be restarted; browsers built on Chromium
// and Electron applications show only empty frames unless started with their own switch, whatever the bus
// says.
//
// scan() asks every application over the bus, a short time-out each: run it off the main thread.
// Pure otherwise.
class UnreadableApplications {
public:
    static inline const QString launchSwitch = QStringLiteral("--force-renderer-accessibility");
    static constexpr double askTimeout = 0.5;

    struct Report {
        QStringList restart; // expose nothing yet
        QStringList launchSwitch; // built on Chromium or Electron
        bool operator==(const Report&) const = default;
        bool isEmpty() const { return restart.isEmpty() && launchSwitch.isEmpty(); }
    };

    UnreadableApplications() = delete;

    // The libraries a process has loaded (the text of /proc/PID/maps); none when they cannot be read.
    using LoadedLibraries = std::function<std::optional<QByteArray>(ProcessId)>;
    static std::optional<QByteArray> processLibraries(ProcessId pid);

    // A process whose libraries cannot be read (another user's) is named: a restart may help.
    static Report scan(Accessibility& accessibility, const Workspace& workspace, ProcessId self,
        const LoadedLibraries& loadedLibraries = processLibraries);

    // Whether the program file belongs to a Chromium or Electron build: such builds ship their V8
    // start-up snapshot beside the program.
    static bool isChromiumBased(const QString& executablePath);

    // Whether a process with these loaded libraries (the text of /proc/PID/maps) would join the
    // accessibility bus after a restart: it holds a toolkit's bridge that looks at the switch when
    // the program starts (Qt's, GTK's atk-bridge, GTK 4's own). A program without one (a bare X
    // panel, a GTK 2 tray) stays off the bus however often it is restarted, and is not named.
    static bool hasAccessibilityBridge(const QByteArray& loadedLibraries);

    // What the guide says about a report; empty for an empty one.
    static QString advice(const Report& report);
};

} // namespace plim
