#pragma once

#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace plim {

class Accessibility;
class Workspace;

// Which running applications Plim cannot read yet once the accessibility bus is on, by name, so
// the guide can tell the user what to do: applications that expose nothing on the bus were started
// while it was off and must be restarted; browsers built on Chromium and Electron applications
// show only empty frames unless started with their own switch, whatever the bus says.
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

    static Report scan(Accessibility& accessibility, const Workspace& workspace, ProcessId self);

    // Whether the program file belongs to a Chromium or Electron build: such builds ship their V8
    // start-up snapshot beside the program.
    static bool isChromiumBased(const QString& executablePath);

    // What the guide says about a report; empty for an empty one.
    static QString advice(const Report& report);
};

} // namespace plim
