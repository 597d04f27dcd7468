#pragma once

#include "capture/elements/AXSwitchLedger.h"
#include "model/Date.h"
#include "platform/AXUIElement.h"
#include "platform/ProcessId.h"
#include "platform/RunningApplication.h"

#include <QString>

#include <map>
#include <optional>
#include <set>
#include <utility>

namespace plim {

class Accessibility;
class Scheduler;
class Workspace;

// The switches that make other applications build their accessibility trees: "AXManualAccessibility"
// written into every application read, and "AXEnhancedUserInterface" in addition into
// applications built on a browser engine with a renderer helper. Each process is switched at most
// once per run; every switch that took effect is kept in a ledger and set back to false at quit
// in the processes still running.
//
// A process is known by its id together with its launch date, so a later process that gets a
// reused id is a new process: it is switched on in its turn, and nothing meant for the earlier
// one is ever written into it.
//
// Main thread only (asserted in debug builds); synchronous; nothing throws. The facilities must
// outlive this object; the program keeps one for its whole run.
class AccessibilitySwitches {
public:
    AccessibilitySwitches(Accessibility& accessibility, Workspace& workspace, Scheduler& scheduler);
    AccessibilitySwitches(const AccessibilitySwitches&) = delete;
    AccessibilitySwitches& operator=(const AccessibilitySwitches&) = delete;

    // Switches the application on when this process is trusted and `pid` is not its own.
    void prepareApp(ProcessId pid);

    // Writes the switches into the process unless it was handled already in this run (whether or
    // not a switch took effect then). True when at least one switch took effect in this call.
    // No messaging time-out is set: the writes wait the facility's default.
    bool switchOnAccessibility(ProcessId pid);

    // Whether the application's bundle holds, in "Contents/Frameworks", a framework named
    // "… Framework.framework" (other than "Electron Framework.framework") with a renderer helper.
    // Remembered per bundle path for the rest of the run; an application without a bundle is not.
    bool isChromiumBased(const RunningApplication& application);

    // Whether "<frameworksPath>/<frameworkName>/Helpers" holds an entry whose name ends in
    // "Helper (Renderer).app". A folder that cannot be listed counts as empty.
    static bool hasRendererHelper(const QString& frameworkName, const QString& frameworksPath);

    // Sets every recorded switch back to false in the processes still running (the same process:
    // id and launch date), in order of process id and then attribute name, each on an application
    // element with a 0.1 s time-out, ignoring the outcome. Empties the ledger and the handled
    // processes.
    void restoreSwitches();

    const AXSwitchLedger& switchLedger() const { return m_ledger; }
    // Whether the process (id and launch date) was handled in this run.
    bool hasSwitched(ProcessId pid, std::optional<Date> launchDate) const;

private:
    using ProcessKey = std::pair<ProcessId, std::optional<Date>>;

    bool trySwitch(const AXUIElement& application, ProcessId pid, std::optional<Date> launchDate,
        const QString& attribute);

    Accessibility& m_accessibility;
    Workspace& m_workspace;
    Scheduler& m_scheduler;
    std::set<ProcessKey> m_switchedProcesses;
    AXSwitchLedger m_ledger;
    std::map<QString, bool> m_chromiumVerdicts;
};

} // namespace plim
