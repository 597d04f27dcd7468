#include "platform/linux/AtspiWorker.h"

#include <QMetaObject>

namespace plim {

AtspiWorker::AtspiWorker()
    : m_context(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("accessibility"));
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

AtspiWorker::~AtspiWorker()
{
    m_thread.quit();
    m_thread.wait();
    // The context was the thread's; with the thread stopped it can go from here.
    m_context.reset();
}

void AtspiWorker::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(task), Qt::QueuedConnection);
}

} // namespace plim
