/*
 * Converts a stored SQL value to the C++ type asked for. Numbers convert to each other, as do
 * texts and blobs, but never across: the text "12" gives no integer.
 */
#include "storage/DatabaseValue.h"

#include <cmath>

namespace plim {

std::optional<std::int64_t> DatabaseValue::toInt64() const
{
    if (const auto* integer = std::get_if<std::int64_t>(&m_storage)) {
        return *integer;
    }
    // 2.0 gives 2, while 2.5 gives none. The upper bound is exclusive because 2^63 is one more
    // than the largest int64.
    if (const auto* real = std::get_if<double>(&m_storage)) {
        // Only values that are whole and inside the range convert without loss.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -9223372036854775808.0
            && *real < 9223372036854775808.0) {
            return std::int64_t(*real);
        }
    }
    return std::nullopt;
}

std::optional<double> DatabaseValue::toDouble() const
{
    if (const auto* real = std::get_if<double>(&m_storage)) {
        return *real;
    }
    if (const auto* integer = std::get_if<std::int64_t>(&m_storage)) {
        // Beyond 2^53 this can round: 9007199254740993 becomes 9007199254740992.
        return double(*integer);
    }
    return std::nullopt;
}

std::optional<QString> DatabaseValue::toText() const
{
    if (const auto* text = std::get_if<QString>(&m_storage)) {
        return *text;
    }
    if (const auto* blob = std::get_if<QByteArray>(&m_storage)) {
        // Malformed UTF-8 turns into replacement characters instead of failing.
        return QString::fromUtf8(*blob);
    }
    return std::nullopt;
}

std::optional<QByteArray> DatabaseValue::toBlob() const
{
    if (const auto* blob = std::get_if<QByteArray>(&m_storage)) {
        return *blob;
    }
    if (const auto* text = std::get_if<QString>(&m_storage)) {
        return text->toUtf8();
    }
    return std::nullopt;
}

} // namespace plim
