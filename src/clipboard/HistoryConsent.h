#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// The user's answer to whether a clipboard history is kept at all. The settings store keeps the
// raw value under "clipboard.historyConsent".
enum class HistoryConsent {
    undecided, // not answered yet
    keep,
    notNow,
};

template <> struct RawValues<HistoryConsent> {
    static constexpr std::array values {
        std::pair { HistoryConsent::undecided, std::string_view("undecided") },
        std::pair { HistoryConsent::keep, std::string_view("keep") },
        std::pair { HistoryConsent::notNow, std::string_view("notNow") },
    };
};

// The stored answer when it is exactly one of the raw values; otherwise (absent, or any other
// text) `fallback` decides, called once: true gives keep, false undecided. A fallback never
// gives notNow.
HistoryConsent resolveHistoryConsent(
    const std::optional<QString>& stored, const std::function<bool()>& fallback);

inline bool isKeep(HistoryConsent consent)
{
    return consent == HistoryConsent::keep;
}

} // namespace plim
