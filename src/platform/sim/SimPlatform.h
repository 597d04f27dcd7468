#pragma once

#include "platform/Defaults.h"
#include "platform/Platform.h"
#include "platform/sim/MemoryDefaultsStore.h"
#include "platform/sim/RecordingLog.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimDesktopScrollSettings.h"
#include "platform/sim/SimEventSystem.h"
#include "platform/sim/SimHotKeys.h"
#include "platform/sim/SimPasteboard.h"
#include "platform/sim/SimPermissions.h"
#include "platform/sim/SimPointerDevices.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimScreens.h"
#include "platform/sim/SimSleeper.h"
#include "platform/sim/SimWorkspace.h"

namespace plim::sim {

// Every simulated facility in one place: what a test hands to the code under test as its
// `Platform`, and what it scripts and inspects through the typed accessors. Main thread only.
// Services built on platform() must be destroyed before this object.
class SimPlatform {
public:
    // `defaults` is what the user-defaults store holds at "launch".
    explicit SimPlatform(std::map<QString, DefaultsValue> defaults = {});
    ~SimPlatform();
    SimPlatform(const SimPlatform&) = delete;
    SimPlatform& operator=(const SimPlatform&) = delete;

    Platform platform();

    SimClock& clock() { return m_clock; }
    SimScheduler& scheduler() { return m_scheduler; }
    RecordingLog& log() { return m_log; }
    Defaults& defaults() { return m_defaults; }
    // The store under defaults(), to see what was persisted.
    MemoryDefaultsStore& defaultsStore() { return *m_defaultsStore; }
    SimAccessibility& accessibility() { return m_accessibility; }
    SimWorkspace& workspace() { return m_workspace; }
    SimEventSystem& eventSystem() { return m_eventSystem; }
    SimScreens& screens() { return m_screens; }
    SimPermissions& permissions() { return m_permissions; }
    SimPasteboard& pasteboard() { return m_pasteboard; }
    SimHotKeys& hotKeys() { return m_hotKeys; }
    SimScreenCapture& screenCapture() { return m_screenCapture; }
    SimSleeper& sleeper() { return m_sleeper; }
    SimPointerDevices& pointerDevices() { return m_pointerDevices; }
    SimDesktopScrollSettings& desktopScrollSettings() { return m_desktopScrollSettings; }

private:
    SimClock m_clock;
    SimScheduler m_scheduler { m_clock };
    RecordingLog m_log;
    MemoryDefaultsStore* m_defaultsStore = nullptr; // owned by m_defaults
    Defaults m_defaults;
    SimWorkspace m_workspace;
    SimAccessibility m_accessibility { m_clock, m_workspace };
    SimEventSystem m_eventSystem { m_clock };
    SimScreens m_screens;
    SimPermissions m_permissions;
    SimPasteboard m_pasteboard { m_scheduler.main() };
    SimHotKeys m_hotKeys { m_scheduler, &m_eventSystem };
    SimScreenCapture m_screenCapture { m_screens, m_permissions, m_scheduler };
    SimSleeper m_sleeper { m_clock };
    SimPointerDevices m_pointerDevices { m_scheduler };
    SimDesktopScrollSettings m_desktopScrollSettings;
};

} // namespace plim::sim
