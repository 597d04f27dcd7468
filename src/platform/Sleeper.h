#pragma once

namespace plim {

// Blocks the calling thread for a while: the short, bounded waits of a synchronous read of
// another application (a player given time to show its controls, a slider sampled every few
// milliseconds). The program sleeps on the system clock; tests use a sleeper that moves the
// virtual clock instead, so such waits cost no real time and give the same result every run.
//
// Thread-safe; synchronous. A wait of 0 or less returns at once.
class Sleeper {
public:
    virtual ~Sleeper() = default;

    virtual void sleep(double seconds) = 0;
};

} // namespace plim
