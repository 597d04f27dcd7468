#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// Whether a comment still needs work. Stored as "open" / "done" in comments.json and shown as an
// empty or ticked box in comments.md.
enum class CommentStatus {
    open,
    done,
};

template <> struct RawValues<CommentStatus> {
    static constexpr std::array values {
        std::pair { CommentStatus::open, std::string_view("open") },
        std::pair { CommentStatus::done, std::string_view("done") },
    };
};

} // namespace plim
