/*
 * Turns raw numbers back into aim keys and lists the key codes that may be assigned to them.
 */
#include "app/foundation/AimKey.h"

namespace plim {

// Compares with the listed cases instead of casting, so 0 or 6 gives none and not an invalid enum
// value.
std::optional<AimKey> aimKeyFromRawValue(std::uint32_t raw)
{
    for (AimKey key : allCases<AimKey>()) {
        if (rawValue(key) == raw) {
            return key;
        }
    }
    return std::nullopt;
}

const std::set<std::uint32_t>& allowedAimKeyCodes()
{
    // clang-format off
    static const std::set<std::uint32_t> codes {
        // A to Z
        0, 11, 8, 2, 14, 3, 5, 4, 34, 38, 40, 37, 46, 45, 31, 35, 12, 15, 1, 17, 32, 9, 13, 7, 16, 6,
        // 0 to 9
        29, 18, 19, 20, 21, 23, 22, 26, 28, 25,
    };
    // clang-format on
    return codes;
}

} // namespace plim
