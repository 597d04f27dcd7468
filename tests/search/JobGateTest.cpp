#include "search/JobGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace plim {
namespace {

TEST(JobGate, PassesAreRefusedOnceClosed)
{
    JobGate gate;
    {
        const JobGate::Pass first = gate.enter();
        EXPECT_TRUE(first);
        EXPECT_TRUE(gate.enter());
    }
    gate.close();
    EXPECT_TRUE(gate.isClosed());
    EXPECT_FALSE(gate.enter());
    gate.close(); // a second close neither waits nor fails
}

TEST(JobGate, CloseWaitsForPassesStillHeld)
{
    JobGate gate;
    std::atomic<bool> closeReturned { false };
    std::atomic<bool> sawCloseWaiting { false };
    std::thread worker;
    {
        JobGate::Pass pass = gate.enter();
        ASSERT_TRUE(pass);
        std::thread closer([&] {
            gate.close();
            closeReturned = true;
        });
        // close() marks the gate before it waits; while this pass is held it cannot return.
        while (!gate.isClosed()) {
            std::this_thread::yield();
        }
        sawCloseWaiting = !closeReturned.load();
        worker = std::move(closer);
    }
    worker.join();
    EXPECT_TRUE(sawCloseWaiting);
    EXPECT_TRUE(closeReturned);
}

} // namespace
} // namespace plim
