#pragma once

#include "model/RawEnum.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// The global shortcut actions. Identified by their number; RawValues holds their case names,
// which name their settings keys ("shortcut.global.showHistory").
enum class HotkeyAction : std::uint32_t {
    showHistory = 1, // toggle the clipboard history panel
    contextCopy = 2, // plim what is under the pointer without aiming
};

template <> struct RawValues<HotkeyAction> {
    static constexpr std::array values {
        std::pair { HotkeyAction::showHistory, std::string_view("showHistory") },
        std::pair { HotkeyAction::contextCopy, std::string_view("contextCopy") },
    };
};

constexpr std::uint32_t rawValue(HotkeyAction action)
{
    return static_cast<std::uint32_t>(action);
}

// None for a number that names no action.
std::optional<HotkeyAction> hotkeyActionFromRawValue(std::uint32_t raw);

} // namespace plim
