/*
 * Checks the translation between X11 modifiers and the program's event flags in both directions.
 * Held keysyms become flags that also name the side, a state mask from the server becomes flags
 * without a side, and flags become the keysyms to hold down. The functions are called statically
 * with all their input as arguments, so no test depends on another or on a running X server.
 */
#include "platform/linux/X11ModifierKeys.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

namespace plim {
namespace {

struct KeysymCase {
    const char* name;
    std::vector<std::uint32_t> down;
    // The lock state is passed apart from the held keys, because the key can be down while the
    // lock is off and the lock can be on with no key down.
    bool capsLockOn;
    EventFlags expected;
};

class X11ModifierKeysTest : public testing::TestWithParam<KeysymCase> { };

TEST_P(X11ModifierKeysTest, HeldKeysGiveFlagsWithTheirSide)
{
    const KeysymCase& c = GetParam();
    EXPECT_EQ(X11ModifierKeys::flagsForKeysyms(c.down, c.capsLockOn), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, X11ModifierKeysTest,
    testing::Values(KeysymCase { "none", {}, false, 0 },
        KeysymCase { "ctrlIsCommand", { XK_Control_L }, false, EventFlag::control | EventFlag::leftControl },
        KeysymCase { "superIsControl", { XK_Super_R }, false, EventFlag::super | EventFlag::rightSuper },
        KeysymCase { "altSides", { XK_Alt_L, XK_Alt_R }, false,
            EventFlag::alt | EventFlag::leftAlt | EventFlag::rightAlt },
        KeysymCase { "altGrIsRightOption", { XK_ISO_Level3_Shift }, false,
            EventFlag::alt | EventFlag::rightAlt },
        KeysymCase { "shiftBothSides", { XK_Shift_L, XK_Shift_R }, false,
            EventFlag::shift | EventFlag::leftShift | EventFlag::rightShift },
        KeysymCase { "ordinaryKeysIgnored", { XK_a, XK_Return }, false, 0 },
        // Caps Lock counts when the lock is on, not while its key is held.
        KeysymCase { "capsLockKeyHeldButOff", { XK_Caps_Lock }, false, 0 },
        KeysymCase { "capsLockOn", {}, true, EventFlag::capsLock }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(X11ModifierKeys, StateBitsFollowTheKeyboardsAltAndSuperMasks)
{
    // Shift, Control and Lock have fixed bits in X11, but Alt and Super sit on whichever Mod bits
    // the keyboard maps them to, so the caller passes those two masks.
    EXPECT_EQ(X11ModifierKeys::flagsForState(ShiftMask | ControlMask, Mod1Mask, Mod4Mask),
        EventFlag::shift | EventFlag::control);
    EXPECT_EQ(X11ModifierKeys::flagsForState(Mod1Mask | Mod4Mask | LockMask, Mod1Mask, Mod4Mask),
        EventFlag::alt | EventFlag::super | EventFlag::capsLock);
    // A keyboard where Super shares no bit: Mod4 means nothing.
    EXPECT_EQ(X11ModifierKeys::flagsForState(Mod4Mask, Mod1Mask, 0), EventFlags { 0 });
}

TEST(X11ModifierKeys, KeysymsToHoldForFlags)
{
    EXPECT_EQ(X11ModifierKeys::keysymsFor(EventFlag::control), (std::vector<std::uint32_t> { XK_Control_L }));
    // The vectors are compared in order: Shift comes before Control although the flags are
    // combined the other way round, and Caps Lock adds no key.
    EXPECT_EQ(X11ModifierKeys::keysymsFor(EventFlag::control | EventFlag::shift | EventFlag::capsLock),
        (std::vector<std::uint32_t> { XK_Shift_L, XK_Control_L }));
    EXPECT_EQ(X11ModifierKeys::keysymsFor(EventFlag::alt | EventFlag::super),
        (std::vector<std::uint32_t> { XK_Alt_L, XK_Super_L }));
    // A side flag without its general flag asks for no key, so leftAlt alone gives an empty list.
    EXPECT_TRUE(X11ModifierKeys::keysymsFor(EventFlag::capsLock | EventFlag::leftAlt).empty());
}

} // namespace
} // namespace plim
