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

bool AtspiWorker::runWhole(Deadline startBy, const std::function<void()>& steps)
{
    if (isWorkerThread()) {
        steps();
        return true;
    }
    using Phase = WholeState::Phase;
    auto state = std::make_shared<WholeState>();
    // `steps` is held by reference: once it has begun the caller stays until it ends, and before
    // that the caller can only drop it.
    post([state, startBy, &steps] {
        {
            std::lock_guard lock(state->mutex);
            if (state->phase != Phase::waiting || std::chrono::steady_clock::now() >= startBy) {
                state->phase = Phase::dropped;
                state->changed.notify_all();
                return;
            }
            state->phase = Phase::running;
        }
        steps();
        {
            std::lock_guard lock(state->mutex);
            state->phase = Phase::finished;
        }
        state->changed.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->changed.wait_until(lock, startBy, [&] { return state->phase != Phase::waiting; });
    if (state->phase == Phase::waiting) {
        state->phase = Phase::dropped;
    }
    state->changed.wait(lock, [&] { return state->phase != Phase::running; });
    return state->phase == Phase::finished;
}

void AtspiWorker::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(m_context.get(), std::move(task), Qt::QueuedConnection);
}

} // namespace plim
