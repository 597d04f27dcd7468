#pragma once

#include "platform/Scheduler.h"

#include <QThreadPool>

#include <atomic>

namespace plim {

class QtSerialQueue;

// The program's scheduler: the main queue is the main thread's event loop, each serial queue
// has a thread of its own, and background work goes to a thread pool of the scheduler's own.
// Make it on the main thread, after the QCoreApplication; queues handed out may outlive it.
// Background work still running when the scheduler goes is waited for.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    SerialQueue& main() override;
    std::shared_ptr<SerialQueue> makeSerialQueue(const QString& label) override;
    void postBackground(Task task) override;

    // At quit, before the services and backends that background work reads are torn down: waits
    // for the background tasks in flight, at most `seconds`; later ones are dropped. Whether
    // every task has ended.
    bool finishBackgroundWork(double seconds);

private:
    std::shared_ptr<QtSerialQueue> m_main;
    std::atomic<bool> m_finishing { false };
    QThreadPool m_background;
};

} // namespace plim
