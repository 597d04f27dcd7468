#include "platform/linux/X11KeyTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace plim {
namespace {

// A key typed on a layout in another script is found by its place: the letters and digits of a
// US keyboard, by evdev keycode; keys without a fixed place are not.
TEST(X11KeyTableTest, KeysAreFoundByTheirPlace)
{
    const std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>> cases {
        { 54, 8 }, // C (Cyrillic "с")
        { 45, 40 }, // K (Cyrillic "л")
        { 43, 4 }, // H
        { 14, 23 }, // 5
        { 0, std::nullopt }, // no place
        { 9, std::nullopt }, // Escape is named by its keysym on every layout
        { 36, std::nullopt }, // Return, likewise
    };
    for (const auto& [position, keyCode] : cases) {
        EXPECT_EQ(X11KeyTable::keyCodeForPosition(position), keyCode) << int(position);
    }
    // Both ways agree for every key that has a place.
    for (std::uint32_t code = 0; code < 128; ++code) {
        const std::optional<X11KeyTable::Key> key = X11KeyTable::forKeyCode(code);
        if (key && key->position != 0) {
            EXPECT_EQ(X11KeyTable::keyCodeForPosition(key->position), code) << code;
        }
    }
}

} // namespace
} // namespace plim
