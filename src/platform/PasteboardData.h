#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace plim {

// What one size-checked read of a pasteboard type gave: the bytes, nothing, or word that the
// data is longer than the reader would take (and so was never copied).
struct PasteboardData {
    enum class Status {
        read, // `bytes` holds the data
        absent, // the item does not have the type, or it could not be obtained
        tooLarge, // more than the reader's limit; nothing was kept
    };

    Status status = Status::absent;
    QByteArray bytes; // read only
    // read: the size of `bytes`. tooLarge: more than the limit: the size the content announced,
    // or as much as had come when the read gave up. absent: 0.
    std::int64_t byteCount = 0;

    static PasteboardData found(QByteArray bytes)
    {
        const auto size = std::int64_t(bytes.size());
        return { Status::read, std::move(bytes), size };
    }
    static PasteboardData missing() { return {}; }
    static PasteboardData tooLargeAt(std::int64_t byteCount) { return { Status::tooLarge, {}, byteCount }; }
    // Bytes already at hand, held against `maxBytes`.
    static PasteboardData within(std::optional<QByteArray> bytes, std::int64_t maxBytes)
    {
        if (!bytes) {
            return missing();
        }
        if (bytes->size() > maxBytes) {
            return tooLargeAt(bytes->size());
        }
        return found(std::move(*bytes));
    }

    bool operator==(const PasteboardData&) const = default;
};

} // namespace plim
