#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

namespace plim {

// Lets work posted to other threads run only while its owner lives. The owner keeps the gate in
// a shared_ptr, each task a copy; the owner's destructor calls close(), after which no task
// begins, and which waits for those under way, so that none of them reaches the owner or what
// it refers to once it is gone. Thread-safe; close() must not be called from a task.
class WorkGate {
public:
    // Runs `body` unless the gate is closed; answers whether it ran.
    template <typename Body> static bool run(const std::shared_ptr<WorkGate>& gate, Body&& body)
    {
        {
            std::lock_guard lock(gate->m_mutex);
            if (!gate->m_open) {
                return false;
            }
            ++gate->m_running;
        }
        struct Leave {
            WorkGate& gate;
            ~Leave()
            {
                std::lock_guard lock(gate.m_mutex);
                --gate.m_running;
                gate.m_idle.notify_all();
            }
        } leave { *gate };
        body();
        return true;
    }

    bool isOpen()
    {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

    void close()
    {
        std::unique_lock lock(m_mutex);
        m_open = false;
        m_idle.wait(lock, [this] { return m_running == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_idle;
    bool m_open = true;
    int m_running = 0;
};

} // namespace plim
