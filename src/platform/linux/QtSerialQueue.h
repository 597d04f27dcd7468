#pragma once

#include "platform/Scheduler.h"

#include <QObject>

class QThread;

namespace plim {

// A serial queue on a Qt event loop: either the main thread's (the main queue) or a thread of
// its own. Work is delivered as queued invocations on a context object living in that thread;
// timers are made in that thread, as children of the context, so they die with it.
//
// Lifetime: when the queue object goes, work not yet started is dropped. A queue with its own
// thread stops and joins the thread; when the last owner lets go from inside one of the
// queue's own tasks, the thread is told to finish and is deleted by its creator's event loop
// once it has. Destroying a queue from outside waits for a running task to end, so a task must
// not block on the thread that destroys its queue.
class QtSerialQueue final : public SerialQueue {
public:
    // The queue of the calling thread's event loop; made by the scheduler on the main thread.
    static std::shared_ptr<QtSerialQueue> makeMain();
    // A queue with a new thread of its own, started before this returns.
    static std::shared_ptr<QtSerialQueue> makeThreaded(const QString& label);

    ~QtSerialQueue() override;
    QtSerialQueue(const QtSerialQueue&) = delete;
    QtSerialQueue& operator=(const QtSerialQueue&) = delete;

    QString label() const override { return m_label; }
    void post(Task task) override;
    TaskHandle postAfter(double seconds, Task task) override;
    TaskHandle repeat(double interval, double tolerance, Task task) override;
    bool isCurrent() const override;

    // The kind of Qt timer that keeps a repeating timer within its tolerance while letting the
    // system coalesce wake-ups as much as that allows.
    static Qt::TimerType timerTypeFor(double interval, double tolerance);

private:
    QtSerialQueue(QString label, QThread* ownThread);

    // Runs `work` in the queue's thread: right away when called there, else on its next turn.
    void inQueueThread(Task work);

    QString m_label;
    QThread* m_thread; // the thread the queue runs in
    QThread* m_ownThread; // the same when the queue made it, else null (main queue)
    QObject* m_context;
    std::shared_ptr<std::atomic<bool>> m_open;
};

} // namespace plim
