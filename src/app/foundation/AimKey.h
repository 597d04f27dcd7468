#pragma once

#include "model/RawEnum.h"

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

namespace plim {

// The keys pressed while the aim modifier is held (and during a held region selection).
// Identified by their number; RawValues holds their case names, which name their settings keys
// ("shortcut.aim.copy").
enum class AimKey : std::uint32_t {
    copy = 1,
    copyWithScreenshot = 2,
    region = 3,
    paste = 4,
    comment = 5,
};

template <> struct RawValues<AimKey> {
    static constexpr std::array values {
        std::pair { AimKey::copy, std::string_view("copy") },
        std::pair { AimKey::copyWithScreenshot, std::string_view("copyWithScreenshot") },
        std::pair { AimKey::region, std::string_view("region") },
        std::pair { AimKey::paste, std::string_view("paste") },
        std::pair { AimKey::comment, std::string_view("comment") },
    };
};

constexpr std::uint32_t rawValue(AimKey key)
{
    return static_cast<std::uint32_t>(key);
}

// None outside 1...5.
std::optional<AimKey> aimKeyFromRawValue(std::uint32_t raw);

// The 36 key codes an aim key may use: the letters A to Z and the digits 0 to 9. Built once;
// safe to read from any thread.
const std::set<std::uint32_t>& allowedAimKeyCodes();

} // namespace plim
