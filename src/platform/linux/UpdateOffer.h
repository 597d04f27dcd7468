#pragma once

#include "platform/UpdateItem.h"

#include <QByteArray>
#include <QUrl>

namespace plim {

// What a verified feed offers: the update, where its archive is, and the archive's exact size
// and SHA-256 digest (32 bytes), which the download must match before anything is unpacked.
struct UpdateOffer {
    UpdateItem item;
    QUrl archiveURL;
    qint64 size = 0;
    QByteArray sha256;

    bool operator==(const UpdateOffer&) const = default;
};

} // namespace plim
