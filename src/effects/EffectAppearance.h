#pragma once

namespace plim {

// Which variant of a dynamic effect colour is drawn: the desktop's light or dark look.
enum class EffectAppearance { light, dark };

} // namespace plim
