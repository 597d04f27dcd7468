#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace plim {

// The character an X keysym types, as text: Latin-1 and Unicode keysyms, the older keysyms of
// other scripts (Cyrillic, Greek, Hebrew, …), keypad keys, and dead keys as their accent. None
// for a keysym that types nothing visible (Return, arrows, modifiers, control characters).
std::optional<QString> keysymText(std::uint32_t keysym);

} // namespace plim
