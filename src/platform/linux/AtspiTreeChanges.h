#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace plim {

// How many times each application on the bus has told that the shape of its tree changed: an
// element added or taken away anywhere in it, one shown or hidden, a window come or gone. A reader
// that remembers what it found in an application's tree keeps it while the count stays the same.
// Counts only once listening has begun (startListening()); before, nothing is known. Thread-safe:
// the watch counts on the worker thread, readers read on theirs.
class AtspiTreeChanges {
public:
    void startListening();
    // The count of the application on `busName`; none before listening began.
    std::optional<std::uint64_t> stamp(const QString& busName) const;
    void changed(const QString& busName);

private:
    std::atomic<bool> m_listening { false };
    mutable std::mutex m_mutex;
    QHash<QString, std::uint64_t> m_counts;
};

} // namespace plim
