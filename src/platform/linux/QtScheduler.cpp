#include "platform/linux/QtScheduler.h"

#include "platform/linux/QtSerialQueue.h"

#include <QThreadPool>

namespace plim {

QtScheduler::QtScheduler()
    : m_main(QtSerialQueue::makeMain())
{
}

QtScheduler::~QtScheduler() = default;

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
    QThreadPool::globalInstance()->start(std::move(task));
}

} // namespace plim
