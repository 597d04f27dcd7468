#pragma once

#include <QString>

#include <cstdint>

namespace plim {

// `value` in decimal digits, padded with leading zeros to at least `width` characters, the minus
// sign counting towards the width (what "%0*lld" gives), without depending on the locale.
QString zeroPaddedDecimal(std::int64_t value, int width);

} // namespace plim
