#include "platform/linux/QtScheduler.h"
#include "platform/SchedulerCases.h"
#include "platform/linux/QtClock.h"
#include "platform/linux/QtSerialQueue.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace plim {
namespace {

using test::SchedulerCase;
using test::SchedulerEvent;
using test::tick;

// Real time is not exact: a task may come a little early (coarse timers) and late by as much as
// a busy machine makes it. The bounds only tell a working backend from a broken one.
constexpr double early = 0.02;
constexpr double late = 0.3;
constexpr double deadlineSlack = 2.0;

// Runs the main thread's event loop until `done` answers true or `seconds` have passed.
// A short wake-up timer keeps the loop from blocking past the deadline.
template <typename Done> void pumpUntil(const Clock& clock, double seconds, Done done)
{
    QTimer wake;
    wake.start(5);
    const double end = clock.uptime() + seconds;
    while (!done() && clock.uptime() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

class QtSchedulerCases : public ::testing::TestWithParam<SchedulerCase> { };

TEST_P(QtSchedulerCases, RunInRealTimeWithinBounds)
{
    const SchedulerCase& c = GetParam();
    QtClock clock;
    std::vector<SchedulerEvent> events;
    {
        QtScheduler scheduler;
        auto recorder = std::make_shared<test::SchedulerEventRecorder>(clock);
        const double started = clock.uptime();
        c.start({ scheduler, recorder });
        // Wait the whole run (so work that must not happen gets its chance), then for the
        // expected work should the machine be slow.
        pumpUntil(clock, c.runFor, [] { return false; });
        pumpUntil(clock, deadlineSlack - (clock.uptime() - started),
            [&] { return recorder->events().size() >= c.expected.size(); });
        events = recorder->events();
    }
    QThreadPool::globalInstance()->waitForDone();

    std::vector<std::string> labels;
    std::vector<std::string> expectedLabels;
    for (const SchedulerEvent& event : events) {
        labels.push_back(event.label);
    }
    for (const SchedulerEvent& event : c.expected) {
        expectedLabels.push_back(event.label);
    }
    ASSERT_EQ(labels, expectedLabels);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_GE(events[i].time, c.expected[i].time - early) << events[i];
        EXPECT_LE(events[i].time, c.expected[i].time + late) << events[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QtSchedulerCases, ::testing::ValuesIn(test::schedulerCases()),
    [](const auto& info) { return info.param.name; });

TEST(QtSchedulerTest, QueueWhoseLastOwnerIsItsOwnTaskShutsDownAndOthersCarryOn)
{
    QtClock clock;
    QtScheduler scheduler;
    std::atomic<int> ran { 0 };
    {
        auto queue = scheduler.makeSerialQueue(QStringLiteral("test.self"));
        auto holder = std::make_shared<std::shared_ptr<SerialQueue>>(queue);
        queue->post([&ran, holder] {
            holder->reset(); // the queue now lives only as long as this task's own capture
            ++ran;
        });
        queue->post([&ran] { ran += 100; });
    }
    bool mainRan = false;
    scheduler.main().postAfter(2 * tick, [&] { mainRan = true; });
    pumpUntil(clock, deadlineSlack, [&] { return mainRan; });
    EXPECT_TRUE(mainRan);
    // The second task was queued when the last owner let go, so it is dropped.
    EXPECT_EQ(ran.load(), 1);
}

TEST(QtSchedulerTest, DestroyingAQueueWaitsForItsRunningTask)
{
    QtClock clock;
    QtScheduler scheduler;
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
    auto queue = scheduler.makeSerialQueue(QStringLiteral("test.busy"));
    queue->post([&] {
        started = true;
        const double end = clock.uptime() + 2 * tick;
        while (clock.uptime() < end) { }
        finished = true;
    });
    pumpUntil(clock, deadlineSlack, [&] { return started.load(); });
    ASSERT_TRUE(started.load());
    queue.reset();
    EXPECT_TRUE(finished.load());
}

TEST(QtSchedulerTest, FinishingBackgroundWorkWaitsForTasksInFlightAndDropsLaterOnes)
{
    QtClock clock;
    QtScheduler scheduler;
    std::atomic<bool> started { false };
    std::atomic<bool> finished { false };
    scheduler.postBackground([&] {
        started = true;
        const double end = clock.uptime() + 2 * tick;
        while (clock.uptime() < end) { }
        finished = true;
    });
    pumpUntil(clock, deadlineSlack, [&] { return started.load(); });
    ASSERT_TRUE(started.load());

    EXPECT_TRUE(scheduler.finishBackgroundWork(deadlineSlack));
    EXPECT_TRUE(finished.load());
    // Quitting: what comes after is not started at all.
    std::atomic<bool> late { false };
    scheduler.postBackground([&] { late = true; });
    EXPECT_TRUE(scheduler.finishBackgroundWork(deadlineSlack));
    EXPECT_FALSE(late.load());
}

// Work put off and cancelled (an animation's next frame moved, a wait's tick no longer needed)
// takes its timer with it: the thread is not woken for nothing when it would have been due. Only the
// work that stays wakes it, however late the loop comes round to both.
TEST(QtSchedulerTest, CancelledWorkWakesNoTimer)
{
    QtScheduler scheduler;
    struct TimerEvents : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::Timer ? 1 : 0;
            return false;
        }
    } timers;
    QCoreApplication::instance()->installEventFilter(&timers);
    bool cancelledRan = false;
    bool keptRan = false;
    const TaskHandle cancelled = scheduler.main().postAfter(0.01, [&] { cancelledRan = true; });
    scheduler.main().postAfter(0.03, [&] { keptRan = true; });
    cancelled.cancel();
    // Cancelled twice, or after its hook went: nothing more happens.
    cancelled.cancel();
    while (!keptRan) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    QCoreApplication::instance()->removeEventFilter(&timers);
    EXPECT_FALSE(cancelledRan);
    EXPECT_EQ(timers.count, 1);
}

// What waiting work holds is let go on a turn of the loop, when its timer fires or is stopped,
// never while its queue is taken down: a destructor there may post to the queue going away.
TEST(QtSchedulerTest, AQueueTakenDownLeavesWhatItsWaitingWorkHoldsToALaterTurn)
{
    struct Held {
        explicit Held(std::atomic<bool>& flag) : gone(flag) {}
        ~Held() { gone.store(true); }
        std::atomic<bool>& gone;
    };
    std::atomic<bool> gone { false };
    std::atomic<bool> ran { false };
    {
        std::shared_ptr<QtSerialQueue> queue = QtSerialQueue::makeMain();
        queue->postAfter(0.02, [held = std::make_shared<Held>(gone), &ran] { ran = true; });
        queue.reset();
        EXPECT_FALSE(gone.load());
    }
    // Its timer fires for a queue that is closed: the work does not run, and what it held goes.
    QtClock clock;
    pumpUntil(clock, deadlineSlack, [&] { return gone.load(); });
    EXPECT_TRUE(gone.load());
    EXPECT_FALSE(ran.load());
}

TEST(QtSchedulerTest, TimerTypeFollowsTolerance)
{
    struct Case {
        double interval, tolerance;
        Qt::TimerType expected;
    };
    const Case cases[] = {
        { 0.4, 0.1, Qt::CoarseTimer }, // the pasteboard poll
        { 0.125, 0.05, Qt::CoarseTimer }, // the aim-hold probe
        { 0.1, 0.001, Qt::PreciseTimer }, // tighter than 5 %
        { 0.1, 0, Qt::PreciseTimer },
        { 3600, 60, Qt::VeryCoarseTimer }, // whole seconds, generous tolerance
        { 1.5, 1, Qt::CoarseTimer }, // very coarse would round the interval
        { 2, 0.2, Qt::CoarseTimer },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtSerialQueue::timerTypeFor(c.interval, c.tolerance), c.expected)
            << c.interval << " / " << c.tolerance;
    }
}

} // namespace
} // namespace plim
