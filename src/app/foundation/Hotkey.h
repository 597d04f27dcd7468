#pragma once

#include "app/foundation/AimKey.h"
#include "app/foundation/HotkeyAction.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// What a pressed hot key means. A tagged value: `global` carries an action, `aim` and
// `selection` carry an aim key, `cancelSelection` carries nothing. `aim` with `comment` is also the
// comment shortcut.
class Hotkey {
public:
    enum class Kind {
        global, // a global shortcut
        aim, // an aim key pressed with the aim modifier
        selection, // an aim key pressed without modifiers while a region selection is held
        cancelSelection, // Escape during a held selection or while picking a comment target
    };

    static Hotkey global(HotkeyAction action) { return Hotkey(Kind::global, rawValue(action)); }
    static Hotkey aim(AimKey key) { return Hotkey(Kind::aim, rawValue(key)); }
    static Hotkey selection(AimKey key) { return Hotkey(Kind::selection, rawValue(key)); }
    static Hotkey cancelSelection() { return Hotkey(Kind::cancelSelection, 0); }

    Kind kind() const { return m_kind; }
    // Set for `global` only.
    std::optional<HotkeyAction> action() const;
    // Set for `aim` and `selection` only.
    std::optional<AimKey> aimKey() const;

    // The number a registration of this value answers with: the action's number for `global`,
    // 100 + the key's number for `aim`, 200 + the key's number for `selection`, 299 for
    // `cancelSelection`.
    std::uint32_t hotKeyID() const;
    // The exact inverse on the thirteen numbers above; none for every other number.
    static std::optional<Hotkey> fromHotKeyID(std::uint32_t id);

    bool operator==(const Hotkey&) const = default;
    auto operator<=>(const Hotkey&) const = default;

private:
    Hotkey(Kind kind, std::uint32_t payload)
        : m_kind(kind)
        , m_payload(payload)
    {
    }

    Kind m_kind;
    std::uint32_t m_payload; // the action's or the key's number; 0 for cancelSelection
};

} // namespace plim

template <> struct std::hash<plim::Hotkey> {
    std::size_t operator()(const plim::Hotkey& value) const noexcept { return value.hotKeyID(); }
};
