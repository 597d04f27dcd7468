#pragma once

#include "platform/UpdateItem.h"

#include <QByteArray>
#include <QUrl>

#include <optional>

namespace plim {

// What a verified feed offers: the update, where its archive is, and the archive's exact size
// and SHA-256 digest (32 bytes), which the download must match before anything is unpacked.
// The unpacked size, when the feed states it, bounds what unpacking may write; otherwise
// `largestUnpackedSize` does (an archive's own size says little: text and programs compress
// many times over).
struct UpdateOffer {
    static constexpr qint64 largestUnpackedSize = 2LL * 1024 * 1024 * 1024;

    UpdateItem item;
    QUrl archiveURL;
    qint64 size = 0;
    QByteArray sha256;
    std::optional<qint64> unpackedSize;

    qint64 unpackedLimit() const { return unpackedSize.value_or(largestUnpackedSize); }

    bool operator==(const UpdateOffer&) const = default;
};

} // namespace plim
