#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// What a plim puts on the clipboard by default: the text with its context block, or plain text.
enum class PlimOutput { context, plain };

template <> struct RawValues<PlimOutput> {
    static constexpr std::array values {
        std::pair { PlimOutput::context, std::string_view("context") },
        std::pair { PlimOutput::plain, std::string_view("plain") },
    };
};

} // namespace plim
