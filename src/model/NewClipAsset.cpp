/*
 * Hashes an asset from the same seven fields that its operator== compares, so equal assets feed
 * Hasher equal values.
 */
#include "model/NewClipAsset.h"

#include "model/Hasher.h"

namespace plim {

std::size_t qHash(const NewClipAsset& asset, std::size_t seed) noexcept
{
    return Hasher(seed)
        .add(asset.role)
        .add(asset.mimeType)
        .add(asset.relativePath)
        .add(asset.contentHash)
        .add(asset.byteSize)
        .add(asset.pixelWidth)
        .add(asset.pixelHeight)
        .result();
}

} // namespace plim
