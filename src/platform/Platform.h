#pragma once

namespace plim {

class Clock;
class Defaults;
class Log;
class Scheduler;

// The facilities handed to services. `main` builds it from the real backends, tests from the
// simulated ones (`sim::SimPlatform`). The bundle does not own the facilities.
struct Platform {
    Clock& clock;
    Scheduler& scheduler;
    Log& log;
    Defaults& defaults;
};

} // namespace plim
