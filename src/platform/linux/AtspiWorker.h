#pragma once

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace plim {

// The one thread every call on the accessibility bus runs on. A caller hands it a task with the
// deadline of its request and waits at most until then: a task still queued behind a slow one
// when its deadline passes is skipped when its turn comes, and its caller has already gone with
// nothing. A task posted from the worker thread itself runs at once.
//
// The thread runs an event loop, so objects that receive the bus's signals live on it too
// (context()). Destruction stops the thread after the task in progress; queued tasks are dropped.
class AtspiWorker {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    AtspiWorker();
    ~AtspiWorker();
    AtspiWorker(const AtspiWorker&) = delete;
    AtspiWorker& operator=(const AtspiWorker&) = delete;

    // The task's result, or nothing when it did not finish before the deadline.
    template <typename T> std::optional<T> run(Deadline deadline, std::function<T()> task)
    {
        if (isWorkerThread()) {
            return task();
        }
        auto state = std::make_shared<State<T>>();
        post([state, deadline, task = std::move(task)] {
            if (std::chrono::steady_clock::now() >= deadline) {
                return;
            }
            T result = task();
            {
                std::lock_guard lock(state->mutex);
                state->result = std::move(result);
            }
            // Told once the lock is let go: a caller woken under it would only wait on the lock
            // next, one more sleep and wake for each thread on every call.
            state->done.notify_all();
        });
        std::unique_lock lock(state->mutex);
        state->done.wait_until(lock, deadline, [&] { return state->result.has_value(); });
        return std::move(state->result);
    }

    // Runs `steps` on the worker in one hand-over, the calls within running at once there. It
    // must begin before `startBy`: false, with nothing run, when the worker is still busy then.
    // Once begun, the caller waits for its end however long it takes, so `steps` may use what
    // lives on the caller's stack; the calls within keep their own time-outs.
    bool runWhole(Deadline startBy, const std::function<void()>& steps);

    bool isWorkerThread() const { return QThread::currentThread() == &m_thread; }
    // An object that lives on the worker thread.
    QObject* context() { return m_context.get(); }

private:
    template <typename T> struct State {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<T> result;
    };

    struct WholeState {
        enum class Phase { waiting, running, finished, dropped };
        std::mutex mutex;
        std::condition_variable changed;
        Phase phase = Phase::waiting;
    };

    void post(std::function<void()> task);

    QThread m_thread;
    std::unique_ptr<QObject> m_context;
};

} // namespace plim
