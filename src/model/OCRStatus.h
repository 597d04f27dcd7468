#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// The state of text recognition in a clip's picture; allCases<OCRStatus>() lists the cases in
// declaration order.
enum class OCRStatus {
    none, // no recognition requested yet
    pending, // queued for recognition
    complete, // recognised text stored
    failed,
};

template <> struct RawValues<OCRStatus> {
    static constexpr std::array values {
        std::pair { OCRStatus::none, std::string_view("none") },
        std::pair { OCRStatus::pending, std::string_view("pending") },
        std::pair { OCRStatus::complete, std::string_view("complete") },
        std::pair { OCRStatus::failed, std::string_view("failed") },
    };
};

} // namespace plim
