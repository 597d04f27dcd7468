/*
 * Runs tasks on a clock that moves only when told to, and checks when they run, what stays pending
 * and which queue is current. Posting just stores a task. A later advance moves the clock from due
 * time to due time and on to its target, while runUntilIdle works off what is due now and leaves
 * the clock alone. The scheduler and the tests share one clock, so recorded times can be compared
 * exactly.
 */
#include "platform/sim/SimScheduler.h"
#include "platform/SchedulerCases.h"
#include "platform/sim/SimClock.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

using test::SchedulerCase;
using test::tick;

class SimSchedulerCases : public ::testing::TestWithParam<SchedulerCase> { };

TEST_P(SimSchedulerCases, RunExactlyOnVirtualTime)
{
    const SchedulerCase& c = GetParam();
    SimClock clock;
    SimScheduler scheduler(clock);
    // The recorder reads the same clock as the scheduler, so the time it notes for an event is the
    // virtual time at which the task ran. Both must be set up before start queues the work of the
    // case.
    auto recorder = std::make_shared<test::SchedulerEventRecorder>(clock);
    c.start({ scheduler, recorder });
    scheduler.advance(c.runFor);
    EXPECT_EQ(recorder->events(), c.expected);
    EXPECT_EQ(clock.uptime(), SimClock::startUptime + c.runFor);
}

INSTANTIATE_TEST_SUITE_P(Table, SimSchedulerCases, ::testing::ValuesIn(test::schedulerCases()),
    [](const auto& info) { return info.param.name; });

class SimSchedulerTest : public ::testing::Test {
protected:
    // The clock has to stay above the scheduler, which is built from it: members are constructed
    // in this order and destroyed in reverse.
    SimClock m_clock;
    SimScheduler m_scheduler { m_clock };
};

TEST_F(SimSchedulerTest, ClockReadsEachTasksDueTimeAndEndsAtTheTarget)
{
    std::vector<double> uptimes;
    std::vector<double> wallTimes;
    m_scheduler.main().postAfter(0.75, [&] {
        uptimes.push_back(m_clock.uptime());
        wallTimes.push_back(m_clock.now().secondsSince1970);
    });
    // A single advance over 2 seconds stops at 0.75 for the task, so the task reads its own due
    // time and not the target.
    m_scheduler.advance(2);
    EXPECT_EQ(uptimes, std::vector<double> { SimClock::startUptime + 0.75 });
    EXPECT_EQ(wallTimes, std::vector<double> { SimClock::startSecondsSince1970 + 0.75 });
    EXPECT_EQ(m_clock.uptime(), SimClock::startUptime + 2);
    EXPECT_EQ(m_clock.now().secondsSince1970, SimClock::startSecondsSince1970 + 2);
}

TEST_F(SimSchedulerTest, NothingRunsBeforeItIsDue)
{
    int ran = 0;
    m_scheduler.main().postAfter(1, [&] { ++ran; });
    m_scheduler.advance(0.5);
    // The task is due at 1 and the clock stands at 0.5. Running until idle must not jump ahead to
    // it, so half a second remains, and the next advance lands exactly on the due time, which
    // counts as due.
    m_scheduler.runUntilIdle();
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
    EXPECT_EQ(m_scheduler.secondsUntilNextTask(), 0.5);
    m_scheduler.advance(0.5);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
    EXPECT_EQ(m_scheduler.secondsUntilNextTask(), std::nullopt);
}

TEST_F(SimSchedulerTest, RunUntilIdleRunsWhatIsDueNowWithoutMovingTheClock)
{
    std::vector<std::string> ran;
    m_scheduler.main().post([&] {
        ran.push_back("now");
        // Work queued by a running task for the present moment still belongs to the same
        // runUntilIdle call. The delayed task below lies one tick ahead and stays pending.
        m_scheduler.main().post([&] { ran.push_back("queued by now"); });
        m_scheduler.main().postAfter(tick, [&] { ran.push_back("later"); });
    });
    m_scheduler.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string> { "now", "queued by now" }));
    EXPECT_EQ(m_clock.uptime(), SimClock::startUptime);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u);
}

TEST_F(SimSchedulerTest, PendingCountLeavesOutCancelledWorkAndDroppedQueues)
{
    auto queue = m_scheduler.makeSerialQueue(QStringLiteral("test.pending"));
    queue->post([] {});
    TaskHandle cancelled = m_scheduler.main().postAfter(1, [] {});
    TaskHandle timer = m_scheduler.main().repeat(1, 0, [] {});
    m_scheduler.postBackground([] {});
    // One task each comes from the queue, the delayed post, the repeating timer and the
    // background. Cancelling the second and dropping the queue leaves two, and the advance then
    // uses up the background task.
    EXPECT_EQ(m_scheduler.pendingCount(), 4u);
    cancelled.cancel();
    queue.reset();
    EXPECT_EQ(m_scheduler.pendingCount(), 2u);
    m_scheduler.advance(3.5);
    EXPECT_EQ(m_scheduler.pendingCount(), 1u) << "the live repeating timer stays pending";
    timer.cancel();
    EXPECT_EQ(m_scheduler.pendingCount(), 0u);
}

TEST_F(SimSchedulerTest, OnlyTheRunningQueueIsCurrent)
{
    auto first = m_scheduler.makeSerialQueue(QStringLiteral("test.first"));
    auto second = m_scheduler.makeSerialQueue(QStringLiteral("test.second"));
    SerialQueue& main = m_scheduler.main();
    struct Seen {
        bool main, first, second;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    auto look = [&] { seen.push_back({ main.isCurrent(), first->isCurrent(), second->isCurrent() }); };

    // Outside any task the main queue counts as current, both before and after the run. A
    // background task belongs to no queue and sees three times false.
    look();
    main.post(look);
    first->post(look);
    second->post(look);
    m_scheduler.postBackground(look);
    m_scheduler.runUntilIdle();
    look();

    EXPECT_EQ(seen,
        (std::vector<Seen> { { true, false, false }, { true, false, false }, { false, true, false },
            { false, false, true }, { false, false, false }, { true, false, false } }));
}

TEST_F(SimSchedulerTest, TaskThatDropsItsQueuesLastOwnerFinishesAndTheRestIsDropped)
{
    auto queue = m_scheduler.makeSerialQueue(QStringLiteral("test.self"));
    std::vector<std::string> ran;
    // The task shares this holder, and the holder owns the queue. After queue.reset() below it is
    // the last owner, so the reset inside the task lets go of the queue whose task is still
    // running. That task must finish, and the second one is dropped.
    auto holder = std::make_shared<std::shared_ptr<SerialQueue>>(queue);
    queue->post([&ran, holder] {
        ran.push_back("first");
        holder->reset();
        ran.push_back("first, after letting go");
    });
    queue->post([&ran] { ran.push_back("second"); });
    queue.reset();
    m_scheduler.runUntilIdle();
    EXPECT_EQ(ran, (std::vector<std::string> { "first", "first, after letting go" }));
}

TEST_F(SimSchedulerTest, RepeatKeepsExactMultiplesOverManyTicks)
{
    std::vector<double> times;
    m_scheduler.main().repeat(0.1, 0.05, [&] { times.push_back(m_clock.uptime()); });
    m_scheduler.advance(100);
    ASSERT_EQ(times.size(), 1000u);
    // Each due time must come from multiplying the interval. Adding 0.1 a thousand times in
    // floating point does not give exactly 100, and this comparison allows no tolerance.
    EXPECT_EQ(times.back(), SimClock::startUptime + 1000 * 0.1) << "no drift from adding intervals up";
}

TEST_F(SimSchedulerTest, PostingAfterTheSchedulerIsGoneDoesNothing)
{
    auto scheduler = std::make_unique<SimScheduler>(m_clock);
    auto queue = scheduler->makeSerialQueue(QStringLiteral("test.orphan"));
    scheduler.reset();
    bool ran = false;
    // The queue outlives its scheduler here. Posts are quietly dropped, and postAfter still hands
    // out a valid handle, so callers need no special case during shutdown.
    queue->post([&] { ran = true; });
    const TaskHandle handle = queue->postAfter(1, [&] { ran = true; });
    EXPECT_TRUE(handle.isValid());
    EXPECT_FALSE(ran);
}

TEST(SimClockTest, MovesForwardOnlyAndKeepsWallTimeSettable)
{
    SimClock clock;
    // A negative step and a target in the past are both ignored, so uptime cannot run backwards.
    clock.advance(-5);
    clock.advanceTo(SimClock::startUptime - 1);
    EXPECT_EQ(clock.uptime(), SimClock::startUptime);
    // Setting the wall time leaves uptime alone. Both then advance by the same step, the wall time
    // from 42 to 43.5.
    clock.setNow(Date { 42 });
    clock.advance(1.5);
    EXPECT_EQ(clock.now(), Date { 43.5 });
    EXPECT_EQ(clock.uptime(), SimClock::startUptime + 1.5);
}

} // namespace
} // namespace plim::sim
