#pragma once

#include "model/Rect.h"
#include "platform/AXResult.h"
#include "platform/linux/AtspiWire.h"

#include <QHash>
#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace plim {

// Where the characters of the last few texts read stand, kept from one read to the next: the
// extents of characters and ranges and the offsets answered for points, in the accessibility space,
// so that a pointer coming back over a text view does not have every line measured again. Nothing
// tells reliably when a toolkit lays its text out anew (a scrolled view tells nothing in GTK 3), so
// what is kept is believed only under what it stands on, checked by the read that takes it up
// (AtspiObject): the same text, the same frame of the object, the same coordinates asked in, and one
// character that lay inside the frame (the witness) answered afresh where it was; and only for
// `lifetime` after it was first measured, whatever the checks say since.
//
// Holds at most `capacity` texts, the last read first. Thread-safe (the worker thread uses it).
class AtspiTextGeometry {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t capacity = 8;
    static constexpr std::chrono::milliseconds lifetime { 3000 };

    struct Kept {
        QString text;
        Rect frame;
        std::uint32_t coordinateType = 0;
        std::int64_t witness = 0;
        Rect witnessRect;
        QMap<std::int64_t, AXResult<Rect>> characters;
        QMap<std::pair<std::int64_t, std::int64_t>, AXResult<Rect>> ranges;
        // By the point as the toolkit was asked it.
        QMap<std::pair<int, int>, std::int64_t> offsets;
        bool offsetFollowsPoint = false;
        // When the oldest answer kept was asked.
        Clock::time_point measuredAt;
    };

    // What is kept of the object, none when nothing is or it is older than `lifetime` at `now`.
    std::optional<Kept> find(const AtspiWire::ObjectPath& object, Clock::time_point now) const;
    void keep(const AtspiWire::ObjectPath& object, Kept kept);
    void forget(const AtspiWire::ObjectPath& object);

    std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::pair<AtspiWire::ObjectPath, Kept>> m_texts;
};

} // namespace plim
