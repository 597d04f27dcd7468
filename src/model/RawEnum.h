#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// Raw text values of an enumeration. Each enumeration that is stored or exchanged
// specialises this next to its declaration:
//
//   template <> struct RawValues<ClipKind> {
//       static constexpr std::array values{
//           std::pair{ClipKind::text, std::string_view("text")}, ...};
//   };
template <typename E>
struct RawValues;

template <typename E>
QString toRaw(E value)
{
    for (const auto& [item, raw] : RawValues<E>::values) {
        if (item == value) {
            return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
        }
    }
    return {};
}

// Exact, case-sensitive match; anything else is none.
template <typename E>
std::optional<E> fromRaw(QStringView raw)
{
    for (const auto& [item, name] : RawValues<E>::values) {
        if (raw == QLatin1String(name.data(), qsizetype(name.size()))) {
            return item;
        }
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases()
{
    std::array<E, RawValues<E>::values.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = RawValues<E>::values[i].first;
    }
    return out;
}

} // namespace plim
