#pragma once
// A machine at work beside a desktop test, as a parallel build is: a thread spinning on every
// core for as long as the object lives. The program under test and the X server then wait for a
// core like everything else, and their frames come late.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace plim::desktop {

class BusyCores {
public:
    // `threads` 0: one for every core the machine has.
    explicit BusyCores(unsigned threads = 0)
    {
        const unsigned count = threads != 0 ? threads : std::max(1U, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                // Plain arithmetic the compiler cannot drop, until told to stop.
                unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    spin = spin * 6364136223846793005UL + 1442695040888963407UL;
                }
                m_sink.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores()
    {
        m_stop = true;
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> m_stop { false };
    std::atomic<unsigned long> m_sink { 0 };
    std::vector<std::thread> m_threads;
};

} // namespace plim::desktop
