/*
 * Takes a snapshot of an X display's keyboard through XKB and answers lookups from it: which key
 * gives a keysym, what a key types without modifiers, and which X bits stand for the program's
 * modifier mask. The constructor loads the map, the group in use and the modifier bits; the
 * lookups then work on that stored copy without asking the server again. Keysym reads pass through
 * one bounds-checked accessor that gives NoSymbol for anything out of range, so the searches can
 * probe levels a key does not have.
 */
#include "platform/linux/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace plim {

X11Keyboard::X11Keyboard(_XDisplay* display)
    : m_display(display)
{
    // A null display or a failed map request leaves m_keymap null, which is what isValid()
    // reports. The masks then stay 0, as the defaults at the end are not reached.
    if (m_display == nullptr) {
        return;
    }
    // The key types give the number of levels in each group, the keysyms what each level holds.
    // This object owns the result and frees it in the destructor.
    m_keymap = XkbGetMap(m_display, XkbKeySymsMask | XkbKeyTypesMask, XkbUseCoreKbd);
    if (m_keymap == nullptr) {
        return;
    }
    XkbStateRec state {};
    if (XkbGetState(m_display, XkbUseCoreKbd, &state) == Success) {
        m_group = state.group;
    }

    // Which of Mod1…Mod5 the Alt, Super and Num Lock keys set; the usual bits when no key does.
    XModifierKeymap* modifierMap = XGetModifierMapping(m_display);
    if (modifierMap != nullptr) {
        // The map has eight rows of max_keypermod keycodes, with Shift, Lock and Control in rows 0
        // to 2, so the scan starts at row 3. With 4 keycodes per row, slot 1 of Mod1 is entry 3 *
        // 4 + 1 = 13.
        for (int modifier = Mod1MapIndex; modifier <= Mod5MapIndex; ++modifier) {
            for (int slot = 0; slot < modifierMap->max_keypermod; ++slot) {
                const KeyCode keycode
                    = modifierMap->modifiermap[modifier * modifierMap->max_keypermod + slot];
                // Unused slots of a row hold 0.
                if (keycode == 0) {
                    continue;
                }
                // The row number is also the bit position: Mod1 is row 3, so 1 << 3 = 0x08, and
                // Mod4 is row 6, so 0x40.
                const auto bit = std::uint16_t(1u << modifier);
                for (int group = 0; group < groups(keycode); ++group) {
                    for (int level = 0; level < levels(keycode, group); ++level) {
                        switch (keysymAt(keycode, group, level)) {
                        case XK_Alt_L:
                        case XK_Alt_R:
                        case XK_Meta_L:
                        case XK_Meta_R:
                            // The first row with such a key wins: Alt on Mod1 keeps 0x08 even if a
                            // Meta key turns up on Mod4 later.
                            m_masks.alt = m_masks.alt ? m_masks.alt : bit;
                            break;
                        case XK_Super_L:
                        case XK_Super_R:
                            m_masks.super = m_masks.super ? m_masks.super : bit;
                            break;
                        case XK_Num_Lock:
                            m_masks.numLock = m_masks.numLock ? m_masks.numLock : bit;
                            break;
                        case XK_ISO_Level3_Shift:
                            m_masks.level3 = m_masks.level3 ? m_masks.level3 : bit;
                            break;
                        default:
                            break;
                        }
                    }
                }
            }
        }
        XFreeModifiermap(modifierMap);
    }
    // Num Lock and level 3 get no default. Their 0 means that no key sets them, and
    // xModifierSets() tests level 3 for it.
    if (m_masks.alt == 0) {
        m_masks.alt = Mod1Mask;
    }
    if (m_masks.super == 0) {
        m_masks.super = Mod4Mask;
    }
}

X11Keyboard::~X11Keyboard()
{
    if (m_keymap != nullptr) {
        XkbFreeKeyboard(m_keymap, 0, True);
    }
}

int X11Keyboard::groups(std::uint8_t keycode) const
{
    // The map's tables cover only this keycode range. A count of 0 for the rest makes the loops
    // over groups skip such keys.
    if (m_keymap == nullptr || keycode < m_keymap->min_key_code || keycode > m_keymap->max_key_code) {
        return 0;
    }
    return XkbKeyNumGroups(m_keymap, keycode);
}

int X11Keyboard::levels(std::uint8_t keycode, int group) const
{
    // The group is not checked here, so callers must pass one below groups(keycode).
    if (groups(keycode) == 0) {
        return 0;
    }
    return XkbKeyGroupWidth(m_keymap, keycode, group);
}

std::uint32_t X11Keyboard::keysymAt(std::uint8_t keycode, int group, int level) const
{
    // The group is tested before levels() is asked about it. The -1 that effectiveGroup() gives
    // for a key without groups ends here as NoSymbol.
    if (group < 0 || group >= groups(keycode) || level < 0 || level >= levels(keycode, group)) {
        return NoSymbol;
    }
    return std::uint32_t(XkbKeySymEntry(m_keymap, keycode, level, group));
}

// A key with fewer groups than the group in use maps it into its own range, as its group info
// says (wrap, clamp or redirect), the way the server does when it types.
int X11Keyboard::effectiveGroup(std::uint8_t keycode, int group) const
{
    const int count = groups(keycode);
    if (count == 0) {
        return -1;
    }
    if (group < count) {
        return group;
    }
    const unsigned char info = XkbKeyGroupInfo(m_keymap, keycode);
    // With two groups on the key and group 2 in use, clamping gives 1 and wrapping gives 2 % 2 =
    // 0. A redirect to a group the key lacks falls back to 0.
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return count - 1;
    case XkbRedirectIntoRange: {
        const int redirected = XkbOutOfRangeGroupNumber(info);
        return redirected < count ? redirected : 0;
    }
    default:
        return group % count;
    }
}

std::optional<std::uint8_t> X11Keyboard::silentKeycode() const
{
    if (m_keymap == nullptr) {
        return std::nullopt;
    }
    for (int keycode = m_keymap->max_key_code; keycode >= m_keymap->min_key_code && keycode >= 8; --keycode) {
        bool types = false;
        for (int group = 0; group < groups(std::uint8_t(keycode)) && !types; ++group) {
            for (int level = 0; level < levels(std::uint8_t(keycode), group) && !types; ++level) {
                types = keysymAt(std::uint8_t(keycode), group, level) != NoSymbol;
            }
        }
        // A key without any groups counts as silent too, since the loops above never run for it.
        if (!types) {
            return std::uint8_t(keycode);
        }
    }
    return std::nullopt;
}

std::optional<std::uint8_t> X11Keyboard::keycodeFor(std::uint32_t keysym, std::uint8_t fallbackPosition) const
{
    // An empty level reads as NoSymbol, so a search for NoSymbol would match the first key with a
    // gap.
    if (m_keymap == nullptr || keysym == NoSymbol) {
        return std::nullopt;
    }
    const int minKey = m_keymap->min_key_code;
    const int maxKey = m_keymap->max_key_code;
    // First the group in use, then every group; lower levels before higher ones.
    for (int pass = 0; pass < 2; ++pass) {
        // Levels are the outer loop, so a key that gives the keysym bare wins over a lower keycode
        // that gives it only with Shift.
        for (int level = 0; level < XkbMaxShiftLevel; ++level) {
            // The counter is an int because max_key_code can be 255, which an 8-bit counter could
            // never exceed.
            for (int keycode = minKey; keycode <= maxKey; ++keycode) {
                const auto key = std::uint8_t(keycode);
                if (pass == 0) {
                    if (keysymAt(key, effectiveGroup(key, m_group), level) == keysym) {
                        return key;
                    }
                    continue;
                }
                for (int group = 0; group < groups(key); ++group) {
                    if (keysymAt(key, group, level) == keysym) {
                        return key;
                    }
                }
            }
        }
    }
    // Reached only when no group holds the keysym. What the key at this position types is not
    // compared.
    if (fallbackPosition != 0 && fallbackPosition >= minKey && fallbackPosition <= maxKey
        && groups(fallbackPosition) > 0) {
        return fallbackPosition;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> X11Keyboard::unmodifiedKeysym(std::uint8_t keycode) const
{
    const std::uint32_t keysym = keysymAt(keycode, effectiveGroup(keycode, m_group), 0);
    if (keysym == NoSymbol) {
        return std::nullopt;
    }
    return keysym;
}

std::uint16_t X11Keyboard::xModifiers(std::uint32_t modifierMask) const
{
    std::uint16_t mask = 0;
    // Command with shift, 0x300, becomes ControlMask | ShiftMask = 0x04 | 0x01 = 0x05. Bits not
    // tested here, rightAltBit among them, are dropped.
    if (modifierMask & 0x100) {
        mask |= ControlMask;
    }
    if (modifierMask & 0x200) {
        mask |= ShiftMask;
    }
    if (modifierMask & 0x800) {
        mask |= m_masks.alt;
    }
    if (modifierMask & 0x1000) {
        mask |= m_masks.super;
    }
    return mask;
}

std::vector<std::uint16_t> X11Keyboard::xModifierSets(std::uint32_t modifierMask) const
{
    const std::uint16_t mask = xModifiers(modifierMask);
    std::vector<std::uint16_t> sets { mask };
    // With Alt on Mod1 and AltGr on Mod5, the mask 0x4800 gives the two sets 0x08 and 0x80. If
    // both keys share one bit, the second set would only repeat the first.
    if ((modifierMask & 0x800) != 0 && (modifierMask & rightAltBit) != 0 && m_masks.level3 != 0
        && m_masks.level3 != m_masks.alt) {
        sets.push_back(std::uint16_t((mask & ~m_masks.alt) | m_masks.level3));
    }
    return sets;
}

} // namespace plim
