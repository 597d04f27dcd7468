#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// Whether a permission is held, as the desktop answered at the last refresh.
enum class PermissionStatus { granted, notGranted };

template <> struct RawValues<PermissionStatus> {
    static constexpr std::array values {
        std::pair { PermissionStatus::granted, std::string_view("granted") },
        std::pair { PermissionStatus::notGranted, std::string_view("notGranted") },
    };
};

} // namespace plim
