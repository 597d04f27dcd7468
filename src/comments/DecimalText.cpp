/*
 * Turns an integer into padded text by taking off the sign, filling up the bare digits and putting
 * the sign back.
 */
#include "comments/DecimalText.h"

#include <array>
#include <charconv>

namespace plim {

QString zeroPaddedDecimal(std::int64_t value, int width)
{
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    std::array<char, 24> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString digits = QString::fromLatin1(buffer.data(), qsizetype(result.ptr - buffer.data()));
    const bool negative = digits.startsWith(u'-');
    if (negative) {
        digits.remove(0, 1);
    }
    // -7 at width 4 gets 4 - 1 - 1 = 2 zeros, "-007"; a longer number is left whole.
    const qsizetype padding = qsizetype(width) - digits.size() - (negative ? 1 : 0);
    if (padding > 0) {
        digits.prepend(QString(padding, u'0'));
    }
    if (negative) {
        digits.prepend(u'-');
    }
    return digits;
}

} // namespace plim
