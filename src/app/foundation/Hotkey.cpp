/*
 * Maps each hot key value to the single number its registration carries, and back. Each kind has
 * its own number range, so the number alone tells both kind and payload. A press thus needs no
 * lookup table: aim with key number 5 goes out as 105 and comes back as the same value.
 */
#include "app/foundation/Hotkey.h"

namespace plim {

namespace {

constexpr std::uint32_t aimBase = 100;
constexpr std::uint32_t selectionBase = 200;
constexpr std::uint32_t cancelSelectionID = 299;

} // namespace

std::optional<HotkeyAction> Hotkey::action() const
{
    if (m_kind != Kind::global) {
        return std::nullopt;
    }
    return hotkeyActionFromRawValue(m_payload);
}

std::optional<AimKey> Hotkey::aimKey() const
{
    // Payloads overlap between kinds (1 can be an action or a key), so the kind must be tested
    // before the number is read.
    if (m_kind != Kind::aim && m_kind != Kind::selection) {
        return std::nullopt;
    }
    return aimKeyFromRawValue(m_payload);
}

std::uint32_t Hotkey::hotKeyID() const
{
    switch (m_kind) {
    case Kind::global:
        return m_payload;
    case Kind::aim:
        return aimBase + m_payload;
    case Kind::selection:
        return selectionBase + m_payload;
    case Kind::cancelSelection:
        return cancelSelectionID;
    }
    return 0;
}

std::optional<Hotkey> Hotkey::fromHotKeyID(std::uint32_t id)
{
    if (id == cancelSelectionID) {
        return cancelSelection();
    }
    if (const auto action = hotkeyActionFromRawValue(id)) {
        return global(*action);
    }
    // Both bounds are exclusive, and the key lookup rejects gaps: 150 yields key number 50, which
    // names no key, so the answer is none.
    if (id > aimBase && id < selectionBase) {
        if (const auto key = aimKeyFromRawValue(id - aimBase)) {
            return aim(*key);
        }
    }
    if (id > selectionBase && id < cancelSelectionID) {
        if (const auto key = aimKeyFromRawValue(id - selectionBase)) {
            return selection(*key);
        }
    }
    return std::nullopt;
}

} // namespace plim
