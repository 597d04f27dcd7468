#pragma once

namespace plim {

class Accessibility;
class Clock;
class Defaults;
class DesktopScrollSettings;
class EventSystem;
class HotKeys;
class Log;
class Pasteboard;
class Permissions;
class PointerDevices;
class Scheduler;
class ScreenCapture;
class Screens;
class Sleeper;
class Workspace;

// The facilities handed to services. `main` builds it from the real backends, tests from the
// simulated ones (`sim::SimPlatform`). The bundle does not own the facilities.
struct Platform {
    Clock& clock;
    Scheduler& scheduler;
    Log& log;
    Defaults& defaults;
    Accessibility& accessibility;
    Workspace& workspace;
    EventSystem& eventSystem;
    Screens& screens;
    Permissions& permissions;
    Pasteboard& pasteboard;
    HotKeys& hotKeys;
    ScreenCapture& screenCapture;
    Sleeper& sleeper;
    PointerDevices& pointerDevices;
    DesktopScrollSettings& desktopScrollSettings;
};

} // namespace plim
