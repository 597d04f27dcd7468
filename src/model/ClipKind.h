#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <string_view>
#include <utility>

namespace plim {

// What a history clip holds. The raw value is what the history database stores and its queries
// compare; allCases<ClipKind>() lists the cases in declaration order.
enum class ClipKind {
    text,
    image,
    url,
    file,
    mixed, // a picture together with text
};

template <> struct RawValues<ClipKind> {
    static constexpr std::array values {
        std::pair { ClipKind::text, std::string_view("text") },
        std::pair { ClipKind::image, std::string_view("image") },
        std::pair { ClipKind::url, std::string_view("url") },
        std::pair { ClipKind::file, std::string_view("file") },
        std::pair { ClipKind::mixed, std::string_view("mixed") },
    };
};

// Display name of the kind ("Text", "Image", "Link", "File", "Mixed").
QString title(ClipKind kind);

// Name of the symbol image shown for the kind ("text.alignleft", "photo", "link", "doc",
// "square.stack.3d.up"); the interface maps it to an icon.
QString symbol(ClipKind kind);

} // namespace plim
