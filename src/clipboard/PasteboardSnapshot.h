#pragma once

#include "model/Date.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace plim {

// One pasteboard content as read, on its way from where it was read (the pasteboard monitor, or a
// capture) to the clip ingestor. A plain value; safe to hand to another thread.
struct PasteboardSnapshot {
    // The change count of a snapshot built from a capture rather than read off the pasteboard.
    static constexpr std::int64_t captureChangeCount = -1;

    struct Item {
        // Every type the item advertised, in pasteboard order, read or not.
        QStringList advertisedTypes;
        // The representations actually read, by type identifier.
        QMap<QString, QByteArray> data;

        bool operator==(const Item&) const = default;
    };

    std::int64_t changeCount = captureChangeCount;
    // The items that yielded at least one representation, in pasteboard order.
    QList<Item> items;
    std::optional<QString> frontmostBundleID;
    std::optional<QString> frontmostAppName;
    // When it was read; becomes the clip's copy time.
    Date capturedAt;

    bool operator==(const PasteboardSnapshot&) const = default;
};

} // namespace plim
