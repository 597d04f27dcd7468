#pragma once

#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace plim::sim {

// The observers of one simulated notification. Without a queue, notify() calls them at once, on
// the caller's thread (the test plays the main thread); with one (setQueue), each notification is
// posted to it and reaches the observers still attached when it runs. Tokens may outlive the
// list. Thread-safe.
template<typename... Args>
class SimObservers {
public:
    using Handler = std::function<void(const Args&...)>;

    SimObservers() = default;
    SimObservers(const SimObservers&) = delete;
    SimObservers& operator=(const SimObservers&) = delete;

    void setQueue(SerialQueue* queue)
    {
        std::lock_guard lock(m_state->mutex);
        m_state->queue = queue;
    }

    ObserverToken add(Handler handler)
    {
        std::lock_guard lock(m_state->mutex);
        const int id = m_state->nextID++;
        m_state->handlers.emplace(id, std::move(handler));
        return ObserverToken([weak = std::weak_ptr<State>(m_state), id] {
            if (const auto state = weak.lock()) {
                std::lock_guard lock(state->mutex);
                state->handlers.erase(id);
            }
        });
    }

    std::size_t count() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->handlers.size();
    }

    void notify(const Args&... args)
    {
        SerialQueue* queue = nullptr;
        {
            std::lock_guard lock(m_state->mutex);
            queue = m_state->queue;
        }
        auto deliver = [weak = std::weak_ptr<State>(m_state), args...] {
            const auto state = weak.lock();
            if (!state) {
                return;
            }
            std::unique_lock lock(state->mutex);
            // A handler may add or remove observers: call each one still attached, from a copy.
            const auto handlers = state->handlers;
            lock.unlock();
            for (const auto& [id, handler] : handlers) {
                std::unique_lock check(state->mutex);
                const bool attached = state->handlers.count(id) != 0;
                check.unlock();
                if (attached) {
                    handler(args...);
                }
            }
        };
        if (queue != nullptr) {
            queue->post(std::move(deliver));
        } else {
            deliver();
        }
    }

private:
    struct State {
        std::mutex mutex;
        SerialQueue* queue = nullptr;
        int nextID = 0;
        std::map<int, Handler> handlers;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace plim::sim
