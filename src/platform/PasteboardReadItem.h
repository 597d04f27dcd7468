#pragma once

#include "platform/PasteboardData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <limits>
#include <optional>

namespace plim {

// One item of the pasteboard as a reader sees it: the types it advertises, and its data per type
// fetched only when asked for, since another program may offer many costly conversions of one
// picture. Answers describe the content at the time Pasteboard::items() was called as long as
// the pasteboard has not changed since; after a change they may describe the new content or
// nothing.
//
// Threads: unlike the pasteboard it came from, an item may be used on any thread, by one thread
// at a time, so the bytes of a large copy are fetched away from the main thread. A read may
// wait for the program that owns the content (the backend bounds the wait). Nothing throws.
class PasteboardReadItem {
public:
    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

    virtual ~PasteboardReadItem() = default;

    // Every type identifier the item advertises, in the order the pasteboard reports them.
    virtual QStringList types() const = 0;

    // The data of one type if it is at most `maxBytes` long. The size is checked before the
    // bytes are copied where the backend learns it first (X11: the size the owner announces),
    // so data over the limit costs no transfer; otherwise the read gives up as soon as more
    // than `maxBytes` have come. An advertised type may still be absent.
    virtual PasteboardData read(const QString& type, std::int64_t maxBytes) const = 0;

    // The whole data of one type; none when the item does not have it or it could not be
    // obtained.
    std::optional<QByteArray> data(const QString& type) const
    {
        PasteboardData found = read(type, noLimit);
        if (found.status != PasteboardData::Status::read) {
            return std::nullopt;
        }
        return std::move(found.bytes);
    }
};

} // namespace plim
