/*
 * Describes scheduler behaviour as data, so different backends can be run against the same
 * expectations. A case's start function queues work on the scheduler it is given; that work writes
 * labels and times to a shared recorder, whose events are to match the case's expected list in
 * order. Start returns before the queued work runs, so tasks hold the recorder through a shared
 * pointer of their own. They refer to the main queue by reference, so the scheduler must outlive
 * them.
 */
#pragma once

// One table of timing cases that every Scheduler backend must run alike: the simulated one
// exactly on virtual time, the Qt one in real time within generous bounds. Times are whole
// multiples of 1/32 s so that virtual times add up exactly.

#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace plim::test {

// 1/32 is a power of two and so exact in binary floating point: 2 * tick is 0.0625 and 6 * tick is
// 0.1875 without rounding, which lets times be compared with ==.
constexpr double tick = 1.0 / 32;

struct SchedulerEvent {
    std::string label;
    double time = 0; // seconds since the case started

    // Compares times exactly, which suits virtual time; a run in real time has to compare them
    // with a tolerance of its own.
    bool operator==(const SchedulerEvent&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SchedulerEvent& event)
{
    return out << event.label << "@" << event.time;
}

// Collects what ran, from any thread, with the clock's uptime since the case started.
class SchedulerEventRecorder {
public:
    // Times count from construction, so the recorder should be made right before the case starts.
    // The clock is held by reference and must outlive it.
    explicit SchedulerEventRecorder(const Clock& clock)
        : m_clock(clock)
        , m_start(clock.uptime())
    {
    }

    // `onRightQueue` is the task's own check of where it runs; a wrong place shows in the label.
    void record(const std::string& label, bool onRightQueue = true)
    {
        // Read before taking the lock, so waiting for another thread does not add to the recorded
        // time. The order of events is the order in which the lock was obtained.
        const double time = m_clock.uptime() - m_start;
        std::lock_guard lock(m_mutex);
        m_events.push_back({ onRightQueue ? label : label + " (wrong queue)", time });
    }

    // Returns a copy made under the lock, so the caller can inspect it while tasks are still
    // recording.
    std::vector<SchedulerEvent> events() const
    {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

private:
    const Clock& m_clock;
    double m_start;
    mutable std::mutex m_mutex;
    std::vector<SchedulerEvent> m_events;
};

// Passed by value: each copy refers to the same scheduler and shares the one recorder.
struct SchedulerCaseContext {
    Scheduler& scheduler;
    std::shared_ptr<SchedulerEventRecorder> recorder;
};

struct SchedulerCase {
    std::string name;
    std::function<void(SchedulerCaseContext)> start; // called on the main queue
    // Longer than the last expected time in every case, so that unwanted extra events get a chance
    // to appear. The repeating case ends at 6 ticks but runs for 10, which would reveal a fourth
    // firing at 8.
    double runFor = 0; // how long to let the scheduler run
    std::vector<SchedulerEvent> expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the object's bytes.
inline void PrintTo(const SchedulerCase& c, std::ostream* out)
{
    *out << c.name;
}

inline std::vector<SchedulerCase> schedulerCases()
{
    using Recorder = std::shared_ptr<SchedulerEventRecorder>;
    std::vector<SchedulerCase> cases;

    cases.push_back({ "PostRunsLaterInPostingOrder",
        [](SchedulerCaseContext c) {
            SerialQueue& main = c.scheduler.main();
            for (const char* label : { "a", "b", "c" }) {
                // Copies the shared pointer out of c, which is gone once start returns. The label
                // is a pointer to a string literal and stays valid.
                main.post([r = c.recorder, &main, label] { r->record(label, main.isCurrent()); });
            }
            // Recorded first: posting never runs the task inside the call.
            c.recorder->record("posted", main.isCurrent());
        },
        2 * tick, { { "posted", 0 }, { "a", 0 }, { "b", 0 }, { "c", 0 } } });

    cases.push_back({ "PostAfterRunsInDueOrderTiesInPostingOrder",
        [](SchedulerCaseContext c) {
            SerialQueue& main = c.scheduler.main();
            // Captures by reference, which is fine for a helper used only inside start; the task
            // it posts takes its own copy of the recorder.
            auto at = [&](double seconds, const char* label) {
                main.postAfter(
                    seconds, [r = c.recorder, &main, label] { r->record(label, main.isCurrent()); });
            };
            at(4 * tick, "late");
            at(2 * tick, "early1");
            at(2 * tick, "early2");
            at(0, "zero");
            // A negative delay counts as zero: it ties with "zero" and runs after it by posting
            // order, not ahead of it.
            at(-1, "negative");
        },
        6 * tick,
        { { "zero", 0 }, { "negative", 0 }, { "early1", 2 * tick }, { "early2", 2 * tick },
            { "late", 4 * tick } } });

    cases.push_back({ "CancelStopsWorkNotYetStarted",
        [](SchedulerCaseContext c) {
            SerialQueue& main = c.scheduler.main();
            const Recorder r = c.recorder;
            // Even with no delay the task cannot have begun, because start itself still occupies
            // the main queue.
            TaskHandle soon = main.postAfter(0, [r] { r->record("cancelled at once"); });
            soon.cancel();
            TaskHandle later = main.postAfter(4 * tick, [r] { r->record("cancelled later"); });
            // Captures a copy of the handle, and cancelling through the copy must stop the same
            // task. This happens at 2 ticks, before the task is due at 4; "kept" at 6 then shows
            // that the queue ran on past that point.
            main.postAfter(2 * tick, [r, later] {
                later.cancel();
                r->record("cancel");
            });
            main.postAfter(6 * tick, [r] { r->record("kept"); });
        },
        8 * tick, { { "cancel", 2 * tick }, { "kept", 6 * tick } } });

    cases.push_back({ "RepeatFiresAtIntervalMultiplesUntilCancelled",
        [](SchedulerCaseContext c) {
            SerialQueue& main = c.scheduler.main();
            const Recorder r = c.recorder;
            // The callback needs the handle that repeat() has yet to return, so both share a heap
            // object that is filled in by the assignment. The count is shared for the same reason
            // of lifetime: it must outlast start.
            auto handle = std::make_shared<TaskHandle>();
            auto count = std::make_shared<int>(0);
            *handle = main.repeat(2 * tick, tick, [r, &main, handle, count] {
                r->record("tick " + std::to_string(++*count), main.isCurrent());
                if (*count == 3) {
                    // Cancelling from inside the timer's own callback must prevent the next
                    // firing.
                    handle->cancel();
                }
            });
        },
        10 * tick, { { "tick 1", 2 * tick }, { "tick 2", 4 * tick }, { "tick 3", 6 * tick } } });

    cases.push_back({ "RepeatCancelledFromOutsideBetweenTicks",
        [](SchedulerCaseContext c) {
            SerialQueue& main = c.scheduler.main();
            const Recorder r = c.recorder;
            TaskHandle timer = main.repeat(2 * tick, 0, [r] { r->record("tick"); });
            // 3 ticks falls between the firings at 2 and 4. The case runs until 7, so a timer that
            // survived would show at 4 and 6.
            main.postAfter(3 * tick, [r, timer] {
                timer.cancel();
                r->record("cancel");
            });
        },
        7 * tick, { { "tick", 2 * tick }, { "cancel", 3 * tick } } });

    cases.push_back({ "SerialQueueRunsItsTasksInOrderOnItself",
        [](SchedulerCaseContext c) {
            auto queue = c.scheduler.makeSerialQueue(QStringLiteral("test.serial"));
            SerialQueue& main = c.scheduler.main();
            const Recorder r = c.recorder;
            for (int i = 1; i <= 5; ++i) {
                // Capturing the queue's shared pointer keeps the queue alive after start returns
                // and its local pointer is gone.
                queue->post([r, queue, &main, i] {
                    // Checks both sides: the task is on its own queue and the main queue does not
                    // claim to be current.
                    r->record("task " + std::to_string(i), queue->isCurrent() && !main.isCurrent());
                });
            }
            // Posted before "after a" but due later, so the due time has to decide and not the
            // posting order.
            queue->postAfter(2 * tick, [r, queue] { r->record("after b", queue->isCurrent()); });
            queue->postAfter(tick, [r, queue] { r->record("after a", queue->isCurrent()); });
        },
        4 * tick,
        { { "task 1", 0 }, { "task 2", 0 }, { "task 3", 0 }, { "task 4", 0 }, { "task 5", 0 },
            { "after a", tick }, { "after b", 2 * tick } } });

    cases.push_back({ "WorkQueuedFromWorkRuns",
        [](SchedulerCaseContext c) {
            Scheduler& scheduler = c.scheduler;
            SerialQueue& main = scheduler.main();
            const Recorder r = c.recorder;
            auto queue = scheduler.makeSerialQueue(QStringLiteral("test.chain"));
            // Each step queues the next, and the serial queue's pointer is handed down through the
            // captures so that it still exists when "d" is posted. Only the step to "c" has a
            // delay, so "c", "d" and "e" all fall at 2 ticks.
            main.post([r, &main, queue] {
                r->record("a", main.isCurrent());
                main.post([r, &main, queue] {
                    r->record("b", main.isCurrent());
                    main.postAfter(2 * tick, [r, &main, queue] {
                        r->record("c", main.isCurrent());
                        queue->post([r, &main, queue] {
                            r->record("d", queue->isCurrent() && !main.isCurrent());
                            main.post([r, &main] { r->record("e", main.isCurrent()); });
                        });
                    });
                });
            });
        },
        4 * tick, { { "a", 0 }, { "b", 0 }, { "c", 2 * tick }, { "d", 2 * tick }, { "e", 2 * tick } } });

    cases.push_back({ "BackgroundResultComesBackOnMain",
        [](SchedulerCaseContext c) {
            Scheduler& scheduler = c.scheduler;
            SerialQueue& main = scheduler.main();
            const Recorder r = c.recorder;
            scheduler.postBackground([r, &main] {
                // Only being off the main queue is checked here, as background work has no queue
                // of its own to ask.
                r->record("background", !main.isCurrent());
                main.post([r, &main] { r->record("result", main.isCurrent()); });
            });
        },
        2 * tick, { { "background", 0 }, { "result", 0 } } });

    cases.push_back({ "DroppedQueueDropsItsQueuedWork",
        [](SchedulerCaseContext c) {
            const Recorder r = c.recorder;
            auto queue = c.scheduler.makeSerialQueue(QStringLiteral("test.dropped"));
            // These tasks capture the recorder but not the queue, so the queue goes away with the
            // local pointer when start returns. The timer due at 1 tick and the work due at 2 must
            // then stay silent, while "main" at 4 proves that time moved past both.
            queue->postAfter(2 * tick, [r] { r->record("dropped work"); });
            queue->repeat(tick, 0, [r] { r->record("dropped timer"); });
            c.scheduler.main().postAfter(4 * tick, [r] { r->record("main"); });
        },
        6 * tick, { { "main", 4 * tick } } });

    return cases;
}

} // namespace plim::test
