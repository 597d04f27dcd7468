#pragma once

namespace plim {

// The desktop's light or dark look.
enum class Appearance { light, dark };

} // namespace plim
