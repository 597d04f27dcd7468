#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace plim {

using Task = std::function<void()>;

// Handle on posted work or a repeating timer. Copies share one state; cancel() from any
// thread stops work that has not started yet (a task already running finishes). Dropping
// the handle does not cancel.
class TaskHandle {
public:
    TaskHandle() = default;

    void cancel() const
    {
        if (!m_state || m_state->cancelled.exchange(true)) {
            return;
        }
        std::function<void()> hook;
        {
            std::lock_guard lock(m_state->mutex);
            hook = std::move(m_state->whenCancelled);
        }
        if (hook) {
            hook();
        }
    }
    bool isCancelled() const { return m_state && m_state->cancelled.load(); }
    bool isValid() const { return m_state != nullptr; }

    // For a queue: `hook` runs once if the work is cancelled (at once when it already was), in
    // the thread that cancels it; a timer waiting for the work stops there instead of waking its
    // thread for nothing. Set again, it replaces the last; dropped once the work has run.
    void setCancelHook(std::function<void()> hook) const
    {
        if (!m_state) {
            return;
        }
        {
            std::lock_guard lock(m_state->mutex);
            if (!m_state->cancelled.load()) {
                m_state->whenCancelled = std::move(hook);
                return;
            }
        }
        if (hook) {
            hook();
        }
    }

    static TaskHandle make() { return TaskHandle(std::make_shared<State>()); }

private:
    struct State {
        std::atomic<bool> cancelled { false };
        std::mutex mutex;
        std::function<void()> whenCancelled;
    };
    explicit TaskHandle(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// A serial queue: tasks run one at a time, in the order posted (post-after tasks in order of
// their due time, ties in the order posted). The main queue is the main thread's run loop;
// an actor owns a queue of its own. All members are thread-safe.
class SerialQueue {
public:
    virtual ~SerialQueue() = default;

    virtual QString label() const = 0;

    // Runs `task` on this queue on a later turn, never inside the call.
    virtual void post(Task task) = 0;

    // Runs `task` on this queue after `seconds` (≤ 0 means next turn) unless cancelled first.
    virtual TaskHandle postAfter(double seconds, Task task) = 0;

    // Runs `task` on this queue every `interval` seconds until cancelled. `tolerance` is how
    // late a tick may be allowed to run so the system can coalesce wake-ups.
    virtual TaskHandle repeat(double interval, double tolerance, Task task) = 0;

    // True while the calling code runs on this queue.
    virtual bool isCurrent() const = 0;
};

// Where work runs. The program uses the Qt backend (main thread event loop, one thread per
// serial queue, the global thread pool for background work); tests use the simulated
// backend, which runs everything on the test's thread on virtual time.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    // The main thread's queue: all interface and control work.
    virtual SerialQueue& main() = 0;

    // A new serial queue for an actor. The queue lives as long as any owner holds it; work
    // still queued when the last owner lets go is dropped.
    virtual std::shared_ptr<SerialQueue> makeSerialQueue(const QString& label) = 0;

    // Runs `task` concurrently with everything else, some time soon. Results go back to the
    // main queue by posting there.
    virtual void postBackground(Task task) = 0;

    // Input that reaches the program while the main thread is busy waits for the run loop's
    // next turn, behind whatever else that turn runs. Work that may as well come a turn later
    // (an animation's next frame) asks first for the input that has arrived to be handled, so a
    // key pressed while a frame is drawn is not held up behind the next one too. Whoever
    // assembles the platform sets the pump: it hands on what the input backends have received
    // and not yet reported, and answers whether there was any. Main thread only.
    using InputPump = std::function<bool()>;
    void setInputPump(InputPump pump) { m_inputPump = std::move(pump); }
    // Runs the pump, inside this call: whether any input was handled (which may have changed
    // anything on the main thread). False without a pump.
    bool handlePendingInput() { return m_inputPump && m_inputPump(); }

private:
    InputPump m_inputPump;
};

} // namespace plim

// Actors check that they are called on their own queue; a no-op in release builds.
#ifdef NDEBUG
#define PLIM_ASSERT_ON_QUEUE(queue) ((void)0)
#else
#include <cassert>
#define PLIM_ASSERT_ON_QUEUE(queue) assert((queue).isCurrent())
#endif
