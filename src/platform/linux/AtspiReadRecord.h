#pragma once

#include "platform/linux/AtspiObject.h"
#include "platform/linux/AtspiWire.h"

#include <QHash>

#include <mutex>
#include <optional>
#include <unordered_map>

namespace plim {

// What one read (an AXReadMemo) has learnt of the objects it met: each object as the read's last
// request on it left it (role, states, interfaces, name, frame, children, text and whether it
// answered), so that the read's next request on it starts from there instead of asking again. An
// object whose last call ran out of time is not kept, so the next request asks it afresh; an
// object written to is forgotten. Lives as long as the read's memo keeps it. Thread-safe.
class AtspiReadRecord {
public:
    // The object as the read left it, null when the read has not met it.
    std::optional<AtspiObject> object(const AtspiWire::ObjectPath& path) const;
    void keep(const AtspiObject& object);
    void forget(const AtspiWire::ObjectPath& path);

    std::size_t size() const;

private:
    struct PathHash {
        std::size_t operator()(const AtspiWire::ObjectPath& path) const { return qHash(path); }
    };

    mutable std::mutex m_mutex;
    std::unordered_map<AtspiWire::ObjectPath, AtspiObject, PathHash> m_objects;
};

} // namespace plim
