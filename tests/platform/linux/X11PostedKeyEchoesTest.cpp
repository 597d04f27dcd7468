/*
 * Checks how key events that the program posted itself are told from the user's own when they come
 * back. A posting is announced with expect(), and each event seen later goes through consume(),
 * which answers whether it is an echo to swallow. An expectation is used up by one match, must
 * match in keycode and direction, and lapses with time.
 */
#include "platform/linux/X11PostedKeyEchoes.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using namespace std::chrono_literals;
using Clock = X11PostedKeyEchoes::Clock;

constexpr std::uint8_t altL = 64;
constexpr std::uint8_t shiftL = 50;

// One key event as the raw-event reading sees it, after `after` since the posting.
struct Seen {
    std::uint8_t keycode;
    bool down;
    Clock::duration after;
};

struct EchoCase {
    const char* name;
    std::vector<Seen> seen;
    std::vector<bool> swallowed; // per event seen
};

class X11PostedKeyEchoesTest : public testing::TestWithParam<EchoCase> { };

// Alt and Shift were held; the wheel poster let both go and pressed them again.
TEST_P(X11PostedKeyEchoesTest, SwallowsOnlyTheEchoesOfPostedKeys)
{
    const EchoCase& c = GetParam();
    X11PostedKeyEchoes echoes;
    // All times are offsets from this one moment, so the result does not depend on how fast the
    // test runs.
    const Clock::time_point posted = Clock::now();
    echoes.expect(altL, false, posted);
    echoes.expect(shiftL, false, posted);
    // Each key's press is expected after its release, and that order counts: a press of Alt seen
    // at 1 ms is the user's, while the release at 2 ms and the press at 3 ms are then swallowed.
    echoes.expect(altL, true, posted);
    echoes.expect(shiftL, true, posted);
    std::vector<bool> swallowed;
    for (const Seen& event : c.seen) {
        swallowed.push_back(echoes.consume(event.keycode, event.down, posted + event.after));
    }
    EXPECT_EQ(swallowed, c.swallowed);
}

// In the first case the fifth event repeats the Alt release, whose expectation is already spent,
// so it passes through. After 2 s even matching events do.
INSTANTIATE_TEST_SUITE_P(Cases, X11PostedKeyEchoesTest,
    testing::Values(EchoCase { "eachEchoOnceThenTheUsersOwn",
                        { { altL, false, 1ms }, { shiftL, false, 1ms }, { altL, true, 2ms },
                            { shiftL, true, 2ms }, { altL, false, 3ms } },
                        { true, true, true, true, false } },
        EchoCase { "aPressBeforeTheReleaseIsTheUsers",
            { { altL, true, 1ms }, { altL, false, 2ms }, { altL, true, 3ms } }, { false, true, true } },
        EchoCase { "anotherKeyIsTheUsers", { { 37, false, 1ms }, { 37, true, 1ms } }, { false, false } },
        EchoCase {
            "lostEchoesAreForgotten", { { altL, false, 2s }, { shiftL, true, 2s } }, { false, false } }),
    [](const testing::TestParamInfo<EchoCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
