#pragma once

#include "platform/linux/AtspiPlacement.h"
#include "platform/linux/AtspiRoleName.h"
#include "platform/linux/AtspiWire.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>

namespace plim {

// What the backend has learnt about objects on the bus that does not change while they live, so
// that a read asks it once instead of before every attribute: the bus role, the interfaces, the
// role in the program's vocabulary and, for a short while, the parent. An object's role and
// interfaces are fixed when the toolkit makes it, and bus names and object paths are not given to
// another object while the old one lives, so these stay true. The parent can change (a widget
// moved into another container), so it is believed only for `parentLifetime` after it was read.
// States are never kept: they are what changes.
//
// Holds at most `capacity` objects and starts afresh when full, so memory stays bounded however
// long the program runs and however many objects it meets. Thread-safe.
class AtspiObjectFacts {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t capacity = 8192;
    static constexpr std::chrono::milliseconds parentLifetime { 1000 };

    std::optional<std::uint32_t> role(const AtspiWire::ObjectPath& object) const;
    void setRole(const AtspiWire::ObjectPath& object, std::uint32_t role);

    // Whether the object implements `interface`; none when its interfaces are not known or the
    // interface is not one the backend keeps track of.
    std::optional<bool> implements(const AtspiWire::ObjectPath& object, const QString& interface) const;
    void setInterfaces(const AtspiWire::ObjectPath& object, const QStringList& interfaces);

    std::optional<AtspiRoleName> roleName(const AtspiWire::ObjectPath& object) const;
    void setRoleName(const AtspiWire::ObjectPath& object, const AtspiRoleName& name);

    // The parent read at most parentLifetime before `now`: none when there is no such reading, an
    // empty optional inside for an object without a parent on its own connection.
    std::optional<std::optional<AtspiWire::ObjectPath>> parent(
        const AtspiWire::ObjectPath& object, Clock::time_point now) const;
    void setParent(const AtspiWire::ObjectPath& object, const std::optional<AtspiWire::ObjectPath>& parent,
        Clock::time_point now);

    // Where the object's toolkit counts its positions from (AtspiPlacement), once a read has
    // learnt it going down to the object or settled it for the object itself.
    std::optional<AtspiPlacement> placement(const AtspiWire::ObjectPath& object) const;
    void setPlacement(const AtspiWire::ObjectPath& object, const AtspiPlacement& placement);

    std::size_t size() const;

private:
    struct Entry {
        std::optional<std::uint32_t> role;
        // Bit n set: the interface knownInterfaces()[n] is implemented. Valid when hasInterfaces.
        std::uint32_t interfaces = 0;
        bool hasInterfaces = false;
        std::optional<AtspiRoleName> roleName;
        std::optional<std::optional<AtspiWire::ObjectPath>> parent;
        Clock::time_point parentReadAt;
        std::optional<AtspiPlacement> placement;
    };

    Entry& entry(const AtspiWire::ObjectPath& object);

    mutable std::mutex m_mutex;
    QHash<AtspiWire::ObjectPath, Entry> m_entries;
};

} // namespace plim
