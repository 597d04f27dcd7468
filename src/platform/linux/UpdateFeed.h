#pragma once

#include "platform/linux/MinisignPublicKey.h"
#include "platform/linux/UpdateOffer.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// The update feed: a small JSON document signed with minisign (the signature at the feed's
// address followed by ".minisig"):
//
//   {"version": "0.2.0", "displayVersion": "0.2.0", "archive": "plim-0.2.0-linux-x86_64.tar.gz",
//    "size": 123456, "unpackedSize": 456789, "sha256": "<64 hex digits>", "releaseNotes": "https://…"}
//
// "unpackedSize" (optional) is the most the archive unpacks to; without it unpacking stops at
// UpdateOffer::largestUnpackedSize. The display version is shown as plain text: control, format
// (bidirectional overrides and isolates) and separator characters refuse the feed.
//
// The signature is checked before any field is read; the archive address may be relative to the
// feed and must itself be fetchable (https, or http to this machine); a release-notes link that
// is not https is dropped, not followed.
class UpdateFeed {
public:
    static constexpr qint64 maximumFeedBytes = 64 * 1024;
    static constexpr qint64 maximumArchiveBytes = 512LL * 1024 * 1024;

    enum class Outcome { offer, upToDate, refused };
    struct Result {
        Outcome outcome = Outcome::refused;
        std::optional<UpdateOffer> offer;
        // Why the feed was refused, in words for the user.
        QString reason;
    };

    // Reads `feed` fetched from `feedURL` with its `signature`, for a program at `currentVersion`.
    static Result read(const QByteArray& feed, const QByteArray& signature, const MinisignPublicKey& key,
        const QUrl& feedURL, const QString& currentVersion);
};

} // namespace plim
