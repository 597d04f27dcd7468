#pragma once

#include <QString>

#include <cstdint>

namespace plim {

// The item a delete has hidden from the history window and that can still be restored: nothing
// leaves the store until the undo window ends. `title` is its row title, or "item" when it was not
// listed.
struct PendingDelete {
    std::int64_t id = 0;
    QString title;

    bool operator==(const PendingDelete&) const = default;
};

} // namespace plim
