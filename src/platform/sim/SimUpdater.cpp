/*
 * Keeps the update state that tests script and passes changes on to observers and the delegate.
 * Can-check values are posted to the main queue, while the delegate is called directly. Callbacks
 * handed out hold weak references to m_alive, so they do nothing once the updater is gone.
 */
#include "platform/sim/SimUpdater.h"

#include "platform/Scheduler.h"

#include <algorithm>

namespace plim::sim {

SimUpdater::SimUpdater(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

SimUpdater::~SimUpdater()
{
    *m_alive = false;
}

ObserverToken SimUpdater::observeCanCheckForUpdates(std::function<void(bool)> observer)
{
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(observer));
    m_observers.push_back(shared);
    // The queued call holds the observer weakly, so posting does not prolong its life; if it is
    // gone by then, the call is skipped.
    std::weak_ptr<std::function<void(bool)>> weak = shared;
    m_scheduler.main().post([weak, now = m_canCheck] {
        if (auto call = weak.lock()) {
            (*call)(now);
        }
    });
    std::weak_ptr<bool> alive = m_alive;
    return ObserverToken([this, alive, shared] {
        if (alive.lock()) {
            std::erase(m_observers, shared);
        }
    });
}

void SimUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    if (!m_refuseDownloadChanges) {
        m_automaticDownloads = on;
    }
}

void SimUpdater::setCanCheckForUpdates(bool value)
{
    m_canCheck = value;
    for (const auto& observer : m_observers) {
        std::weak_ptr<std::function<void(bool)>> weak = observer;
        m_scheduler.main().post([weak, value] {
            if (auto call = weak.lock()) {
                (*call)(value);
            }
        });
    }
}

void SimUpdater::reportReady(const UpdateItem& item)
{
    m_waiting = item;
    if (m_delegate == nullptr) {
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_delegate->updateWillInstallOnQuit(item, [this, alive](const QString& expected) {
        if (!alive.lock()) {
            return false;
        }
        // Compares with what waits at the time of the call, not with the item captured at the
        // report: after reports of 1.0 and then 1.1, asking for 1.0 is refused through either
        // action.
        if (!m_waiting || m_waiting->displayVersion != expected) {
            m_refusedInstalls << expected;
            return false;
        }
        m_installs << expected;
        return true;
    });
}

void SimUpdater::reportAborted(const QString& reason)
{
    if (m_delegate != nullptr) {
        m_delegate->updateCycleAborted(reason);
    }
}

} // namespace plim::sim
