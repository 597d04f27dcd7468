#include "platform/linux/QtSerialQueue.h"

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace plim {

namespace {

// Qt timers count whole milliseconds; round up so "after" never comes early.
int millisecondsFor(double seconds)
{
    if (!(seconds > 0)) {
        return 0;
    }
    return int(std::min(std::ceil(seconds * 1000), double(std::numeric_limits<int>::max())));
}

} // namespace

std::shared_ptr<QtSerialQueue> QtSerialQueue::makeMain()
{
    return std::shared_ptr<QtSerialQueue>(new QtSerialQueue(QStringLiteral("main"), nullptr));
}

std::shared_ptr<QtSerialQueue> QtSerialQueue::makeThreaded(const QString& label)
{
    auto* thread = new QThread;
    thread->setObjectName(label);
    return std::shared_ptr<QtSerialQueue>(new QtSerialQueue(label, thread));
}

QtSerialQueue::QtSerialQueue(QString label, QThread* ownThread)
    : m_label(std::move(label))
    , m_thread(ownThread != nullptr ? ownThread : QThread::currentThread())
    , m_ownThread(ownThread)
    , m_context(new QObject)
    , m_open(std::make_shared<std::atomic<bool>>(true))
{
    m_context->setObjectName(m_label);
    if (m_ownThread != nullptr) {
        m_context->moveToThread(m_ownThread);
        // The context and its timers are deleted in the thread itself, as it finishes.
        QObject::connect(m_ownThread, &QThread::finished, m_context, &QObject::deleteLater);
        m_ownThread->start();
    }
}

QtSerialQueue::~QtSerialQueue()
{
    // Invocations already queued (even in the batch now being delivered) check this first.
    m_open->store(false);
    if (m_ownThread == nullptr) {
        if (QThread::currentThread() == m_thread) {
            delete m_context;
        } else {
            m_context->deleteLater();
        }
        return;
    }
    m_ownThread->quit();
    if (QThread::currentThread() == m_ownThread) {
        // Our own task let go of the last reference: a thread cannot wait for itself.
        QObject::connect(m_ownThread, &QThread::finished, m_ownThread, &QObject::deleteLater);
        return;
    }
    m_ownThread->wait();
    delete m_ownThread;
}

void QtSerialQueue::post(Task task)
{
    QMetaObject::invokeMethod(
        m_context,
        [open = m_open, task = std::move(task)] {
            if (open->load()) {
                task();
            }
        },
        Qt::QueuedConnection);
}

TaskHandle QtSerialQueue::postAfter(double seconds, Task task)
{
    TaskHandle handle = TaskHandle::make();
    const int milliseconds = millisecondsFor(seconds);
    auto guarded = [open = m_open, handle, task = std::move(task)] {
        if (open->load() && !handle.isCancelled()) {
            task();
        }
    };
    if (milliseconds == 0) {
        QMetaObject::invokeMethod(m_context, std::move(guarded), Qt::QueuedConnection);
        return handle;
    }
    // The deadline is fixed now, not when the timer is made in the queue's thread.
    const QDeadlineTimer deadline(milliseconds, Qt::PreciseTimer);
    inQueueThread([deadline, handle, guarded = std::move(guarded)] {
        // Not a child of the queue's context: the work, and what it holds, goes only when the
        // timer has fired or been stopped, on a turn of the loop, never while the queue itself is
        // being taken down. Work of a queue that is gone finds it closed when it fires.
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, guarded] {
            handle.setCancelHook({});
            timer->deleteLater();
            guarded();
        });
        // Work cancelled before it is due takes its timer with it: a timer left to fire for
        // nothing wakes the thread all the same (an animation's frame put off, a wait's tick).
        // Only in the queue's own thread, where the timer cannot go meanwhile; cancelled from
        // elsewhere, it fires and finds the work cancelled.
        const QPointer<QTimer> waiting(timer);
        handle.setCancelHook([owner = QThread::currentThread(), waiting] {
            if (QThread::currentThread() == owner && waiting) {
                waiting->stop();
                waiting->deleteLater();
            }
        });
        timer->start(int(deadline.remainingTime()));
    });
    return handle;
}

TaskHandle QtSerialQueue::repeat(double interval, double tolerance, Task task)
{
    TaskHandle handle = TaskHandle::make();
    const int milliseconds = std::max(millisecondsFor(interval), 1);
    const Qt::TimerType type = timerTypeFor(interval, tolerance);
    QObject* context = m_context;
    inQueueThread([context, milliseconds, type, handle, open = m_open, task = std::move(task)] {
        auto* timer = new QTimer(context);
        timer->setTimerType(type);
        timer->setInterval(milliseconds);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle, open, task] {
            if (open->load() && !handle.isCancelled()) {
                task();
            }
            // A cancelled timer is let go at its next tick: cancel() may come from any thread.
            if (!open->load() || handle.isCancelled()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    });
    return handle;
}

bool QtSerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}

Qt::TimerType QtSerialQueue::timerTypeFor(double interval, double tolerance)
{
    // Qt's very coarse timers keep whole seconds (a tick may move up to half a second either
    // way, and other intervals would be rounded); coarse ones move a tick up to 5 % of the
    // interval; precise ones keep the millisecond.
    const bool wholeSeconds = std::abs(interval - std::round(interval)) < 0.001;
    if (interval >= 1 && wholeSeconds && tolerance >= 0.5) {
        return Qt::VeryCoarseTimer;
    }
    if (tolerance >= 0.05 * interval) {
        return Qt::CoarseTimer;
    }
    return Qt::PreciseTimer;
}

void QtSerialQueue::inQueueThread(Task work)
{
    if (isCurrent()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
}

} // namespace plim
