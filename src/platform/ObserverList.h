#pragma once

#include "platform/ObserverToken.h"

#include <functional>
#include <map>

namespace plim {

// The handlers observing one kind of event of a backend, each detached by its token. Handlers
// may detach themselves or others while notified: each runs only while still observing. The
// list must outlive its tokens. Not thread-safe: one thread adds, notifies and detaches.
class ObserverList {
public:
    ObserverToken add(std::function<void()> handler)
    {
        const int id = m_next++;
        m_handlers.emplace(id, std::move(handler));
        return ObserverToken([this, id] { m_handlers.erase(id); });
    }

    void notify()
    {
        const std::map<int, std::function<void()>> handlers = m_handlers;
        for (const auto& [id, handler] : handlers) {
            if (m_handlers.contains(id)) {
                handler();
            }
        }
    }

private:
    std::map<int, std::function<void()>> m_handlers;
    int m_next = 0;
};

} // namespace plim
