/*
 * Hands out serial queues and runs background tasks on its own pool until m_finishing is set,
 * after which newly posted ones are dropped.
 */
#include "platform/linux/QtScheduler.h"

#include "platform/linux/QtSerialQueue.h"

#include <algorithm>
#include <cmath>

namespace plim {

QtScheduler::QtScheduler()
    : m_main(QtSerialQueue::makeMain())
{
}

QtScheduler::~QtScheduler()
{
    m_finishing = true;
    m_background.waitForDone();
}

SerialQueue& QtScheduler::main()
{
    return *m_main;
}

std::shared_ptr<SerialQueue> QtScheduler::makeSerialQueue(const QString& label)
{
    return QtSerialQueue::makeThreaded(label);
}

void QtScheduler::postBackground(Task task)
{
    if (m_finishing) {
        return;
    }
    m_background.start(std::move(task));
}

bool QtScheduler::finishBackgroundWork(double seconds)
{
    m_finishing = true;
    // Rounded up, so 0.0004 s still waits 1 ms; negative values become 0, since Qt takes -1 as no
    // limit.
    return m_background.waitForDone(int(std::ceil(std::max(seconds, 0.0) * 1000)));
}

} // namespace plim
