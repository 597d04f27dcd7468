#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace plim {

// One file stored with a clip. Identified in lists by `id`.
struct ClipAsset {
    // What the file is to the clip. Readers that look for an original or a thumbnail pass over
    // `derived` files.
    enum class Role {
        original, // the clip's picture as taken, at full size
        thumbnail, // a reduced picture for lists ("image/jpeg")
        derived, // another file made from the original
    };

    std::int64_t id = 0;
    std::int64_t clipID = 0;
    Role role = Role::original;
    QString mimeType;
    QString relativePath; // relative to the application's data folder
    QString contentHash; // SHA-256 of the bytes, 64 lowercase hexadecimal characters
    std::int64_t byteSize = 0;
    std::optional<std::int64_t> pixelWidth; // when the file is a picture
    std::optional<std::int64_t> pixelHeight;

    bool operator==(const ClipAsset&) const = default;
};

template <> struct RawValues<ClipAsset::Role> {
    static constexpr std::array values {
        std::pair { ClipAsset::Role::original, std::string_view("original") },
        std::pair { ClipAsset::Role::thumbnail, std::string_view("thumbnail") },
        std::pair { ClipAsset::Role::derived, std::string_view("derived") },
    };
};

std::size_t qHash(const ClipAsset& asset, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::ClipAsset> {
    std::size_t operator()(const plim::ClipAsset& asset) const noexcept { return plim::qHash(asset); }
};
