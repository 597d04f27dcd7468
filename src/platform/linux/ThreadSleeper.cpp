/*
 * Blocks the calling thread for the given seconds; zero, negative, NaN and infinite values return
 * at once.
 */
#include "platform/linux/ThreadSleeper.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace plim {

void ThreadSleeper::sleep(double seconds)
{
    if (!(seconds > 0) || !std::isfinite(seconds)) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

} // namespace plim
