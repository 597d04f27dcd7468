#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace plim {

// Keeps work that runs on other threads from outliving its owner. Each task takes a pass before
// it touches the owner and holds it while it does; the owner closes the gate when it goes, which
// refuses every later pass and waits for the passes still held. A task that finds the gate
// closed ends at once without touching anything.
//
// Thread-safe. Tasks keep the gate alive by a shared pointer, so the owner's memory may go as
// soon as close() returns. close() must not be called by a thread that holds a pass of the
// same gate (it would wait for itself).
class JobGate {
public:
    class Pass {
    public:
        Pass() = default;
        Pass(Pass&& other) noexcept
            : m_gate(other.m_gate)
        {
            other.m_gate = nullptr;
        }
        Pass& operator=(Pass&&) = delete;
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;
        ~Pass();

        explicit operator bool() const { return m_gate != nullptr; }

    private:
        friend class JobGate;
        explicit Pass(JobGate* gate)
            : m_gate(gate)
        {
        }
        JobGate* m_gate = nullptr;
    };

    JobGate() = default;
    JobGate(const JobGate&) = delete;
    JobGate& operator=(const JobGate&) = delete;

    // A held pass, or an empty one once the gate is closed.
    Pass enter();

    // Refuses new passes and waits until every pass has been given back. Idempotent.
    void close();

    // Lock-free, for long work that checks now and then whether to give up.
    bool isClosed() const { return m_closed.load(std::memory_order_acquire); }

private:
    void leave();

    std::mutex m_mutex;
    std::condition_variable m_allLeft;
    int m_inside = 0;
    std::atomic<bool> m_closed { false };
};

} // namespace plim
