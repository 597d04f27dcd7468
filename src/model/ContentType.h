/*
 * Names the kinds of captured content and pairs each with its raw text through a RawValues
 * specialization.
 */
#pragma once

#include "model/RawEnum.h"

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// What a captured piece of content is. The raw values are the case names; allCases<ContentType>()
// lists them in declaration order.
enum class ContentType {
    audio,
    video,
    media,
    image,
    file,
    folder,
    table,
    list,
    code,
    link,
    text,
};

// Each raw text is its own literal, so renaming a case leaves the text unchanged until it is
// edited here too.
template <> struct RawValues<ContentType> {
    // The length is deduced from the pairs, so the array itself does not reveal a missing case.
    // Add a new case to both lists, at the same position.
    static constexpr std::array values {
        std::pair { ContentType::audio, std::string_view("audio") },
        std::pair { ContentType::video, std::string_view("video") },
        std::pair { ContentType::media, std::string_view("media") },
        std::pair { ContentType::image, std::string_view("image") },
        std::pair { ContentType::file, std::string_view("file") },
        std::pair { ContentType::folder, std::string_view("folder") },
        std::pair { ContentType::table, std::string_view("table") },
        std::pair { ContentType::list, std::string_view("list") },
        std::pair { ContentType::code, std::string_view("code") },
        std::pair { ContentType::link, std::string_view("link") },
        std::pair { ContentType::text, std::string_view("text") },
    };
};

} // namespace plim
