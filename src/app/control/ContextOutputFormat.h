#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <vector>

namespace plim {

// What the clipboard holds for one plim, chosen in the preview panel: text and picture together
// ("Both", only with a picture), the context block ("Context", only without one), or the bare
// content ("Plain": the picture alone, or the plain text).
enum class ContextOutputFormat { both, context, plain };

template <> struct RawValues<ContextOutputFormat> {
    static constexpr std::array values {
        std::pair { ContextOutputFormat::both, std::string_view("Both") },
        std::pair { ContextOutputFormat::context, std::string_view("Context") },
        std::pair { ContextOutputFormat::plain, std::string_view("Plain") },
    };
};

// The formats the panel offers, in their order: "Both" and "Plain" with a picture, "Context"
// and "Plain" without.
std::vector<ContextOutputFormat> offeredFormats(bool hasPicture);

} // namespace plim
