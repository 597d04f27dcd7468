#pragma once

#include "platform/Scheduler.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace plim::sim {

class SimClock;

// The scheduler of the tests: every queue runs on the test's own thread, and time is the
// virtual time of a SimClock. Nothing runs until the test calls advance() or runUntilIdle().
//
// Order: all work, on whatever queue, runs one task at a time in order of due time, ties in
// the order posted. Background tasks are tasks like any other. A repeating timer fires at
// exactly its start plus whole multiples of the interval; tolerance never delays it here.
// While a task runs, the clock reads its due time, and only that task's queue answers
// isCurrent() (the main queue also answers true when no task at all is running).
//
// The clock must outlive the scheduler. Queues may outlive it: posting to them then does
// nothing. Posting is thread-safe, but running happens only inside advance().
class SimScheduler final : public Scheduler {
public:
    explicit SimScheduler(SimClock& clock);
    ~SimScheduler() override;
    SimScheduler(const SimScheduler&) = delete;
    SimScheduler& operator=(const SimScheduler&) = delete;

    SerialQueue& main() override;
    std::shared_ptr<SerialQueue> makeSerialQueue(const QString& label) override;
    void postBackground(Task task) override;

    // Runs everything that falls due within `seconds` from now, including work that this
    // work queues, moving the clock to each task's due time; leaves the clock at now + seconds.
    // Must not be called from a task.
    void advance(double seconds);

    // Runs what is due now (and what that queues for now), without moving the clock.
    void runUntilIdle();

    // Work waiting to run: posted tasks and live repeating timers, not counting cancelled
    // work or work of queues that are gone.
    std::size_t pendingCount() const;

    // Seconds until the earliest pending task is due (0 when something is due now).
    std::optional<double> secondsUntilNextTask() const;

    struct State; // shared with the queues; internal

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<SerialQueue> m_main;
};

} // namespace plim::sim
