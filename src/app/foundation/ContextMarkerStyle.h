#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// Which marker lines wrap the context block: "[Context]", "[Plim]", none, or the user's own.
enum class ContextMarkerStyle { context, plim, none, custom };

template <> struct RawValues<ContextMarkerStyle> {
    static constexpr std::array values {
        std::pair { ContextMarkerStyle::context, std::string_view("context") },
        std::pair { ContextMarkerStyle::plim, std::string_view("plim") },
        std::pair { ContextMarkerStyle::none, std::string_view("none") },
        std::pair { ContextMarkerStyle::custom, std::string_view("custom") },
    };
};

} // namespace plim
