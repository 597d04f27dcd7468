/*
 * Checks how a restarted program waits for the process it replaces. The option built by
 * arguments() is fed back through waitTarget(), and malformed variants of it must yield no target.
 * The wait loop runs on callbacks for "does it exist" and "sleep", so no real time passes, while
 * processExists() is tried on real processes.
 */
#include "app/control/Relaunch.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace plim {
namespace {

TEST(RelaunchTest, TheNewProcessIsToldWhichProcessToWaitFor)
{
    EXPECT_EQ(Relaunch::arguments(4321),
        (QStringList { QStringLiteral("--relaunch-after"), QStringLiteral("4321") }));
    QStringList argv { QStringLiteral("/usr/bin/plim") };
    // The option follows the program name, as in a real argv. The second argument, 99, is the
    // caller's own process id, which the "itself" case below relies on.
    argv += Relaunch::arguments(4321);
    EXPECT_EQ(Relaunch::waitTarget(argv, 99), 4321);
}

struct TargetCase {
    std::string name;
    QStringList arguments;
};

class RelaunchTargetTest : public testing::TestWithParam<TargetCase> { };

// Anything but exactly the option and one plain positive number of another process is ignored.
TEST_P(RelaunchTargetTest, AnythingElseMeansNoWait)
{
    QStringList argv { QStringLiteral("plim") };
    argv += GetParam().arguments;
    EXPECT_EQ(Relaunch::waitTarget(argv, 99), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Arguments, RelaunchTargetTest,
    testing::Values(TargetCase { "none", {} },
        TargetCase { "option_alone", { QStringLiteral("--relaunch-after") } },
        TargetCase { "other_option", { QStringLiteral("--wait"), QStringLiteral("12") } },
        TargetCase { "zero", { QStringLiteral("--relaunch-after"), QStringLiteral("0") } },
        TargetCase { "negative", { QStringLiteral("--relaunch-after"), QStringLiteral("-12") } },
        TargetCase { "signed", { QStringLiteral("--relaunch-after"), QStringLiteral("+12") } },
        TargetCase { "spaces", { QStringLiteral("--relaunch-after"), QStringLiteral(" 12") } },
        TargetCase { "hex", { QStringLiteral("--relaunch-after"), QStringLiteral("0x12") } },
        TargetCase { "too_large", { QStringLiteral("--relaunch-after"), QStringLiteral("99999999999") } },
        TargetCase { "itself", { QStringLiteral("--relaunch-after"), QStringLiteral("99") } },
        TargetCase {
            "extra", { QStringLiteral("--relaunch-after"), QStringLiteral("12"), QStringLiteral("x") } }),
    [](const testing::TestParamInfo<TargetCase>& info) { return info.param.name; });

TEST(RelaunchTest, WaitsUntilTheOldProcessIsGone)
{
    // The process is reported alive on checks 1 to 3 and gone on check 4, so there are three
    // sleeps between them: 3 x 0.1 s = 0.3 s.
    int checks = 0;
    double slept = 0;
    const bool gone = Relaunch::waitForExit(
        77,
        [&](ProcessId pid) {
            EXPECT_EQ(pid, 77);
            return ++checks < 4;
        },
        [&](double s) { slept += s; });
    EXPECT_TRUE(gone);
    EXPECT_EQ(checks, 4);
    EXPECT_NEAR(slept, 0.3, 1e-9);
}

TEST(RelaunchTest, TheWaitIsBounded)
{
    // The process never goes away, so the loop must end by itself once the requested sleeps add up
    // to maximumWait.
    double slept = 0;
    const bool gone = Relaunch::waitForExit(
        77, [](ProcessId) { return true; }, [&](double s) { slept += s; });
    EXPECT_FALSE(gone);
    EXPECT_NEAR(slept, Relaunch::maximumWait, 1e-6);
}

TEST(RelaunchTest, ProcessExistsFollowsTheSystem)
{
    EXPECT_TRUE(Relaunch::processExists(ProcessId(::getpid())));
    const pid_t child = ::fork();
    // _exit() skips the exit handlers and stream flushing that the child copied from the test
    // runner.
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // An exited child keeps its process id until it is reaped, so the wait must come before the
    // check that it is gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(Relaunch::processExists(ProcessId(child)));
    EXPECT_FALSE(Relaunch::processExists(0));
}

} // namespace
} // namespace plim
