/*
 * Builds pasteboard snapshots by hand for tests, with no real pasteboard behind them. Items come
 * from `snapshotItem`, are gathered by `snapshotOf`, and can name their types through the shared
 * constants.
 */
#pragma once

#include "clipboard/PasteboardSnapshot.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <utility>

namespace plim::test {

// A snapshot item advertising the given types in order, with the given data read for each.
inline PasteboardSnapshot::Item snapshotItem(
    std::initializer_list<std::pair<QString, QByteArray>> representations,
    std::initializer_list<QString> otherAdvertisedTypes = {})
{
    PasteboardSnapshot::Item item;
    for (const auto& [type, bytes] : representations) {
        item.advertisedTypes.append(type);
        item.data.insert(type, bytes);
    }
    // These types follow the ones with data and get no entry in `data`, so an item can offer a
    // type whose bytes are absent.
    for (const QString& type : otherAdvertisedTypes) {
        item.advertisedTypes.append(type);
    }
    return item;
}

// The change count and capture time are fixed, so a test sees the same values on each run. Two
// snapshots built here can't be told apart by either one.
inline PasteboardSnapshot snapshotOf(QList<PasteboardSnapshot::Item> items)
{
    PasteboardSnapshot snapshot;
    snapshot.changeCount = 1;
    snapshot.items = std::move(items);
    snapshot.capturedAt = Date { 1'700'000'000 };
    return snapshot;
}

inline const QString plainTextType = QStringLiteral("public.utf8-plain-text");
inline const QString urlType = QStringLiteral("public.url");
inline const QString fileURLType = QStringLiteral("public.file-url");
inline const QString htmlType = QStringLiteral("public.html");
inline const QString pngType = QStringLiteral("public.png");
inline const QString heicType = QStringLiteral("public.heic");
inline const QString jpegType = QStringLiteral("public.jpeg");
inline const QString tiffType = QStringLiteral("public.tiff");

} // namespace plim::test
