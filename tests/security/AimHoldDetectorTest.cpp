/*
 * Plays timed key readings into a hold detector and checks after each whether it fires. The
 * detector remembers the current hold and its last firing between updates, so the order and the
 * times within a sequence matter. Its two constructor arguments are the hold length and the
 * cooldown, both in seconds.
 */
#include "security/AimHoldDetector.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using Key = AimHoldDetector::Key;

struct Update {
    Key key;
    // Seconds since the last typed key. Subtracted from now it gives the moment of typing, which
    // is compared with the start of the hold.
    double sinceKey;
    double now;
    bool fires;
};

// Feeds the updates in order to one detector and checks each answer.
void play(AimHoldDetector& detector, const std::vector<Update>& updates)
{
    for (const Update& update : updates) {
        EXPECT_EQ(detector.update(update.key, update.sinceKey, update.now), update.fires)
            << "at " << update.now << (update.key == Key::held ? " held" : " released");
    }
}

TEST(AimHoldDetector, FiresOnceWhenHeldLongEnough)
{
    AimHoldDetector detector(0.1, 30);
    play(detector,
        {
            { Key::held, 5, 100.0, false }, { Key::held, 5, 100.05, false }, { Key::held, 5, 100.25, true },
            { Key::held, 5, 100.5, false }, // the same hold never fires twice
        });
}

TEST(AimHoldDetector, TypingDuringAHoldKeepsItFromFiringWithoutUsingItUp)
{
    // At 106.0 the last typing still works out as 100.15, after the hold began at 100.0, so even
    // six seconds of holding do not fire. The hold begun at 106.25 has no typing in it and fires;
    // no cooldown stands in its way.
    AimHoldDetector detector(0.1, 30);
    play(detector,
        {
            { Key::held, 5, 100.0, false },
            { Key::held, 0.05, 100.2, false }, // a key typed at 100.15
            { Key::held, 0.35, 100.5, false },
            { Key::held, 5.85, 106.0, false },
            { Key::released, 6, 106.15, false },
            { Key::held, 6.1, 106.25, false },
            { Key::held, 6.3, 106.45, true },
        });
}

TEST(AimHoldDetector, AHoldInsideTheCooldownIsUsedUpWithoutFiring)
{
    // The cooldown runs from the firing at 100.25 to 130.25. The hold begun at 110.0 reaches its
    // length inside it and is spent, so only a release and a new hold can fire.
    AimHoldDetector detector(0.1, 30);
    play(detector,
        {
            { Key::held, 5, 100.0, false },
            { Key::held, 5, 100.25, true },
            { Key::released, 5, 101.0, false },
            { Key::held, 15, 110.0, false },
            { Key::held, 15, 110.25, false }, // 10 s after the firing
            { Key::held, 50, 135.0, false }, // cooldown over, but this hold is used up
            { Key::released, 50, 136.0, false },
            { Key::held, 50, 136.0, false },
            { Key::held, 50, 136.25, true },
        });
}

TEST(AimHoldDetector, ThirdHoldAfterTheCooldownFires)
{
    // A hold swallowed by the cooldown does not restart it: 131.25 is 31 s after the firing, but
    // only 21 s after the swallowed hold.
    AimHoldDetector detector(0.1, 30);
    play(detector,
        {
            { Key::held, 5, 100.0, false },
            { Key::held, 5, 100.25, true },
            { Key::released, 5, 100.3, false },
            { Key::held, 10, 110.0, false },
            { Key::held, 10, 110.25, false },
            { Key::released, 10, 110.3, false },
            { Key::held, 31, 131.0, false },
            { Key::held, 31, 131.25, true },
        });
}

TEST(AimHoldDetector, ThresholdsAreInclusiveForTheHoldAndExclusiveForTyping)
{
    // Times that are exact in binary, so "equal" is really equal.
    AimHoldDetector exactHold(0.25, 30);
    play(exactHold, { { Key::held, 5, 100.0, false }, { Key::held, 5, 100.25, true } });

    AimHoldDetector typedAtTheStart(0.25, 30);
    play(typedAtTheStart,
        {
            { Key::held, 0, 100.0, false },
            { Key::held, 0.5, 100.5, false }, // the key went down as the hold began
            { Key::held, 1.0, 101.0, false },
        });
}

TEST(AimHoldDetector, AReleaseAlwaysClearsTheHold)
{
    // With no cooldown, only the release separates the holds. Had the start at 100.0 been kept,
    // the update at 100.25 would fire; instead 100.3125 is 0.0625 s into the new hold and 100.375
    // exactly 0.125 s.
    AimHoldDetector detector(0.125, 0);
    play(detector,
        {
            { Key::held, 5, 100.0, false },
            { Key::released, 5, 100.25, false },
            { Key::held, 5, 100.25, false }, // a new hold begins at the same time
            { Key::held, 5, 100.3125, false },
            { Key::held, 5, 100.375, true },
        });
    EXPECT_EQ(detector.holdFor(), 0.125);
    EXPECT_EQ(detector.cooldown(), 0);
}

} // namespace
} // namespace plim
