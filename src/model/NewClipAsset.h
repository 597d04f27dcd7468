#pragma once

#include "model/ClipAsset.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

// A file to store with a new clip; the store assigns its `id` and `clipID`.
struct NewClipAsset {
    ClipAsset::Role role = ClipAsset::Role::original;
    QString mimeType;
    QString relativePath;
    QString contentHash;
    std::int64_t byteSize = 0;
    std::optional<std::int64_t> pixelWidth;
    std::optional<std::int64_t> pixelHeight;

    bool operator==(const NewClipAsset&) const = default;
};

std::size_t qHash(const NewClipAsset& asset, std::size_t seed = 0) noexcept;

} // namespace plim

template <> struct std::hash<plim::NewClipAsset> {
    std::size_t operator()(const plim::NewClipAsset& asset) const noexcept { return plim::qHash(asset); }
};
