#include "platform/linux/AtspiWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plim {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// Holds the worker in a task of its own until released, as a call to an application that does
// not answer would.
class Blocker {
public:
    explicit Blocker(AtspiWorker& worker)
        : m_caller([this, &worker] {
            worker.run<bool>(Steady::now() + 10s, [this] {
                std::unique_lock lock(m_mutex);
                m_busy = true;
                m_changed.notify_all();
                m_changed.wait(lock, [this] { return m_released; });
                return true;
            });
        })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_busy; });
    }
    ~Blocker()
    {
        release();
        m_caller.join();
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_busy = false;
    bool m_released = false;
    std::thread m_caller;
};

TEST(AtspiWorker, RunsStepsTogetherOnTheWorkerWithTheCallsWithinMadeThere)
{
    AtspiWorker worker;
    bool onWorker = false;
    std::optional<bool> inner;
    const bool ran = worker.runWhole(Steady::now() + 5s, [&] {
        onWorker = worker.isWorkerThread();
        // A call made from the steps runs at once: queued behind them, it would never come.
        inner = worker.run<bool>(Steady::now() + 1s, [&] { return worker.isWorkerThread(); });
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onWorker);
    EXPECT_EQ(inner, std::optional<bool>(true));
}

TEST(AtspiWorker, StepsNotBegunByTheirDeadlineNeverRun)
{
    AtspiWorker worker;
    std::atomic<bool> ran { false };
    {
        Blocker busy(worker);
        EXPECT_FALSE(worker.runWhole(Steady::now() + 50ms, [&] { ran = true; }));
        busy.release();
    }
    // Everything queued so far has had its turn once a later task has run.
    EXPECT_EQ(worker.run<bool>(Steady::now() + 5s, [] { return true; }), std::optional<bool>(true));
    EXPECT_FALSE(ran);
}

TEST(AtspiWorker, StepsBegunBeforeTheirDeadlineAreWaitedForPastIt)
{
    // The steps use what lies on the caller's stack: the caller may not leave while they run.
    AtspiWorker worker;
    const Steady::time_point startBy = Steady::now() + 500ms;
    bool finished = false;
    const bool ran = worker.runWhole(startBy, [&] {
        std::this_thread::sleep_until(startBy + 100ms);
        finished = true;
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(finished);
    EXPECT_GE(Steady::now(), startBy + 100ms);
}

} // namespace
} // namespace plim
