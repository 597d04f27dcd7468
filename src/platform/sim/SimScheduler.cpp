/*
 * Runs tasks in virtual time from a single map sorted by due time and posting order. Queues and
 * scheduler share one State: posting inserts an entry under its mutex, and advance() takes entries
 * out one by one, moves the clock and runs each task with the mutex released, so a task can post
 * more work. A repeating timer is put back after each firing. When the scheduler goes, State loses
 * its clock, which tells surviving queues to drop what they are given.
 */
#include "platform/sim/SimScheduler.h"

#include "platform/sim/SimClock.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace plim::sim {

namespace {

// A runaway loop of tasks that keep queuing work due now would make advance() spin forever;
// stop loudly instead.
constexpr std::size_t maximumTasksPerAdvance = 1'000'000;

// The shortest repeat interval; a zero interval would fire without end at one instant.
constexpr double minimumRepeatInterval = 0.001;

// Stands for "a background task is running" in State::running.
const int backgroundMarker = 0;

class SimQueue;

} // namespace

// Owned jointly by the scheduler and its queues, so a queue that outlives the scheduler still has
// a valid mutex to lock. The mutex guards the clock pointer, the entries and the sequence counter;
// `running` is atomic because isCurrent() reads it without the lock.
struct SimScheduler::State {
    struct Entry {
        std::weak_ptr<SimQueue> queue; // empty for background work
        bool background = false;
        std::shared_ptr<Task> task;
        TaskHandle handle;
        double interval = 0; // > 0 for a repeating timer
        double origin = 0;
        // Number of the firing this entry waits for; firing n is due at origin + n * interval.
        std::uint64_t tick = 0;

        // Background work has no queue, and its empty weak pointer reads as expired, so the flag
        // must be tested first.
        bool isLive() const { return !handle.isCancelled() && (background || !queue.expired()); }
    };
    using Key = std::pair<double, std::uint64_t>; // due uptime, posting order

    mutable std::mutex mutex;
    SimClock* clock = nullptr; // null once the scheduler is gone
    std::map<Key, Entry> entries;
    std::uint64_t nextSequence = 0;
    std::atomic<const void*> running { nullptr };
    bool advancing = false;

    // The sequence number keeps keys unique, so tasks with equal due times do not displace one
    // another. Locked by the caller.
    void insert(double due, Entry entry) { entries.emplace(Key { due, nextSequence++ }, std::move(entry)); }

    // Posts at `delay` seconds from now. Locked by the caller.
    void schedule(double delay, Entry entry)
    {
        if (clock == nullptr) {
            return;
        }
        const double now = clock->uptime();
        insert(delay > 0 ? now + delay : now, std::move(entry));
    }

    // Takes the earliest live entry due at or before `limit`, dropping dead ones on the way.
    std::optional<std::pair<Key, Entry>> takeNext(double limit)
    {
        std::lock_guard lock(mutex);
        while (!entries.empty()) {
            auto first = entries.begin();
            if (!first->second.isLive()) {
                entries.erase(first);
                continue;
            }
            // The map is sorted, so once the earliest live entry lies past the limit nothing else
            // can be due.
            if (first->first.first > limit) {
                return std::nullopt;
            }
            auto taken = std::make_pair(first->first, std::move(first->second));
            entries.erase(first);
            return taken;
        }
        return std::nullopt;
    }
};

namespace {

// Holds no tasks itself: entries point back to it weakly, so releasing the last owner discards its
// waiting work. It must be created through make_shared, or weak_from_this() gives an empty pointer
// and its entries count as dead.
class SimQueue final : public SerialQueue, public std::enable_shared_from_this<SimQueue> {
public:
    SimQueue(std::shared_ptr<SimScheduler::State> state, QString label, bool isMain)
        : m_state(std::move(state))
        , m_label(std::move(label))
        , m_isMain(isMain)
    {
    }

    QString label() const override { return m_label; }

    void post(Task task) override { postAfter(0, std::move(task)); }

    TaskHandle postAfter(double seconds, Task task) override
    {
        TaskHandle handle = TaskHandle::make();
        std::lock_guard lock(m_state->mutex);
        m_state->schedule(seconds, entry(std::move(task), handle));
        return handle;
    }

    TaskHandle repeat(double interval, double /*tolerance*/, Task task) override
    {
        TaskHandle handle = TaskHandle::make();
        std::lock_guard lock(m_state->mutex);
        if (m_state->clock == nullptr) {
            return handle;
        }
        SimScheduler::State::Entry timer = entry(std::move(task), handle);
        timer.interval = std::max(interval, minimumRepeatInterval);
        timer.origin = m_state->clock->uptime();
        timer.tick = 1;
        // The first firing comes one interval after the start: a timer of 0.5 made at uptime 2 is
        // first due at 2.5.
        m_state->insert(timer.origin + timer.interval, std::move(timer));
        return handle;
    }

    bool isCurrent() const override
    {
        // During a background task this holds the marker's address, which matches no queue, so
        // even the main queue answers false.
        const void* running = m_state->running.load();
        return running == this || (m_isMain && running == nullptr);
    }

private:
    SimScheduler::State::Entry entry(Task task, const TaskHandle& handle)
    {
        SimScheduler::State::Entry made;
        made.queue = weak_from_this();
        made.task = std::make_shared<Task>(std::move(task));
        made.handle = handle;
        return made;
    }

    std::shared_ptr<SimScheduler::State> m_state;
    QString m_label;
    bool m_isMain;
};

} // namespace

SimScheduler::SimScheduler(SimClock& clock)
    : m_state(std::make_shared<State>())
{
    m_state->clock = &clock;
    m_main = std::make_shared<SimQueue>(m_state, QStringLiteral("main"), true);
}

SimScheduler::~SimScheduler()
{
    std::lock_guard lock(m_state->mutex);
    m_state->clock = nullptr;
    m_state->entries.clear();
}

SerialQueue& SimScheduler::main()
{
    return *m_main;
}

std::shared_ptr<SerialQueue> SimScheduler::makeSerialQueue(const QString& label)
{
    // Only the caller owns the result, so it must hold on to the queue for as long as its tasks
    // should run.
    return std::make_shared<SimQueue>(m_state, label, false);
}

void SimScheduler::postBackground(Task task)
{
    State::Entry entry;
    entry.background = true;
    entry.task = std::make_shared<Task>(std::move(task));
    std::lock_guard lock(m_state->mutex);
    m_state->schedule(0, std::move(entry));
}

void SimScheduler::advance(double seconds)
{
    if (m_state->advancing) {
        qFatal("SimScheduler::advance called from a task; post the rest of the work instead");
    }
    m_state->advancing = true;
    // A destructor does the resetting, so the flags are also restored when a task throws.
    struct Reset {
        State& state;
        ~Reset()
        {
            state.running.store(nullptr);
            state.advancing = false;
        }
    } reset { *m_state };

    SimClock& clock = *m_state->clock;
    // Fixed once for the whole call, with negative values counting as 0. From uptime 10,
    // advance(1) stops at 11: a task run at 10.4 that posts 0.5 ahead gets it run at 10.9, while
    // one posted 0.7 ahead waits.
    const double target = clock.uptime() + std::max(seconds, 0.0);
    std::size_t ran = 0;
    while (auto next = m_state->takeNext(target)) {
        auto& [key, entry] = *next;
        // Moved before the task runs, so that delays the task asks for count from its own due
        // time.
        clock.advanceTo(key.first);
        const std::shared_ptr<SimQueue> queue = entry.queue.lock(); // kept alive while it runs
        // The last owner may have let go of the queue since takeNext looked at it.
        if (!entry.background && !queue) {
            continue;
        }
        m_state->running.store(entry.background ? static_cast<const void*>(&backgroundMarker)
                                                : static_cast<const void*>(queue.get()));
        (*entry.task)();
        m_state->running.store(nullptr);
        // Tested after the run, because a task may cancel its own timer.
        if (entry.interval > 0 && entry.isLive()) {
            // Computed from the origin rather than from the last due time, so rounding errors do
            // not add up. With origin 2, interval 0.5 and tick 1 the next firing is due at 3.0.
            const double due = entry.origin + double(entry.tick + 1) * entry.interval;
            ++entry.tick;
            std::lock_guard lock(m_state->mutex);
            // The new sequence number puts the timer behind work already posted for the same
            // instant.
            m_state->insert(due, std::move(entry));
        }
        // Timer firings count as well: a 0.001 second timer uses up about 1000 per virtual second.
        if (++ran > maximumTasksPerAdvance) {
            qFatal("SimScheduler: more than %zu tasks in one advance; a task keeps re-posting itself",
                maximumTasksPerAdvance);
        }
    }
    clock.advanceTo(target);
}

void SimScheduler::runUntilIdle()
{
    advance(0);
}

std::size_t SimScheduler::pendingCount() const
{
    std::lock_guard lock(m_state->mutex);
    std::size_t count = 0;
    for (const auto& [key, entry] : m_state->entries) {
        // Cancelled entries stay in the map until takeNext reaches them, so the map's size would
        // be too high.
        count += entry.isLive() ? 1 : 0;
    }
    return count;
}

std::optional<double> SimScheduler::secondsUntilNextTask() const
{
    std::lock_guard lock(m_state->mutex);
    for (const auto& [key, entry] : m_state->entries) {
        if (entry.isLive()) {
            // Entries are sorted, so the first live one is the earliest; the clamp covers a clock
            // already past its due time.
            return std::max(key.first - m_state->clock->uptime(), 0.0);
        }
    }
    return std::nullopt;
}

} // namespace plim::sim
