#pragma once

#include "platform/Scheduler.h"

namespace plim {

class QtSerialQueue;

// The program's scheduler: the main queue is the main thread's event loop, each serial queue
// has a thread of its own, and background work goes to Qt's global thread pool.
// Make it on the main thread, after the QCoreApplication; queues handed out may outlive it.
class QtScheduler final : public Scheduler {
public:
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    SerialQueue& main() override;
    std::shared_ptr<SerialQueue> makeSerialQueue(const QString& label) override;
    void postBackground(Task task) override;

private:
    std::shared_ptr<QtSerialQueue> m_main;
};

} // namespace plim
