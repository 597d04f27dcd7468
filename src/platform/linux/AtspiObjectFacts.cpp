/*
 * Keeps one entry per object path in a hash, filled piecemeal: each setter writes its own field
 * and leaves the others as they were, so a found entry may still lack the fact asked for. Getters
 * answer an empty optional both for an object never met and for a field not yet set. Every public
 * method takes the mutex itself, and the setters reach the hash through one private helper that
 * makes the entry and enforces the size bound.
 */
#include "platform/linux/AtspiObjectFacts.h"

#include <QStringList>

namespace plim {

namespace {

// The interfaces whose presence the backend asks about; any other is asked of the object itself.
const QStringList& knownInterfaces()
{
    // An interface's position here is its bit in Entry::interfaces, a 32-bit mask, so the list
    // must not grow past 32 names.
    static const QStringList names { QStringLiteral("org.a11y.atspi.Accessible"),
        QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("org.a11y.atspi.Text"),
        QStringLiteral("org.a11y.atspi.Document"), QStringLiteral("org.a11y.atspi.Value"),
        QStringLiteral("org.a11y.atspi.Hyperlink"), QStringLiteral("org.a11y.atspi.EditableText"),
        QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("org.a11y.atspi.Image"),
        QStringLiteral("org.a11y.atspi.Selection"), QStringLiteral("org.a11y.atspi.Table"),
        QStringLiteral("org.a11y.atspi.TableCell"), QStringLiteral("org.a11y.atspi.Hypertext"),
        QStringLiteral("org.a11y.atspi.Collection"), QStringLiteral("org.a11y.atspi.Application") };
    return names;
}

} // namespace

// The caller must hold m_mutex. The reference is good only until the next insertion or clear, so
// it must not outlive that lock.
AtspiObjectFacts::Entry& AtspiObjectFacts::entry(const AtspiWire::ObjectPath& object)
{
    // An object already present never triggers the clearing, so updating a full table loses
    // nothing; only a new object does, and it then starts alone.
    if (m_entries.size() >= qsizetype(capacity) && !m_entries.contains(object)) {
        m_entries.clear();
    }
    return m_entries[object];
}

std::optional<std::uint32_t> AtspiObjectFacts::role(const AtspiWire::ObjectPath& object) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(object);
    return found == m_entries.constEnd() ? std::nullopt : found->role;
}

void AtspiObjectFacts::setRole(const AtspiWire::ObjectPath& object, std::uint32_t role)
{
    std::lock_guard lock(m_mutex);
    entry(object).role = role;
}

std::optional<bool> AtspiObjectFacts::implements(const AtspiWire::ObjectPath& object, const QString& interface) const
{
    const qsizetype bit = knownInterfaces().indexOf(interface);
    if (bit < 0) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(object);
    // An entry made by another setter, such as setRole(), has a zero mask that means nothing yet;
    // hasInterfaces keeps that from reading as "implements none".
    if (found == m_entries.constEnd() || !found->hasInterfaces) {
        return std::nullopt;
    }
    return (found->interfaces & (std::uint32_t(1) << bit)) != 0;
}

void AtspiObjectFacts::setInterfaces(const AtspiWire::ObjectPath& object, const QStringList& interfaces)
{
    // Component and Text, at positions 1 and 2, give 2 | 4 = 6; asking for Value at position 4
    // then tests 6 & 16 and answers false. Names outside the list are dropped, and implements()
    // answers none for them.
    std::uint32_t bits = 0;
    for (const QString& interface : interfaces) {
        if (const qsizetype bit = knownInterfaces().indexOf(interface); bit >= 0) {
            bits |= std::uint32_t(1) << bit;
        }
    }
    std::lock_guard lock(m_mutex);
    Entry& known = entry(object);
    known.interfaces = bits;
    known.hasInterfaces = true;
}

std::optional<AtspiRoleName> AtspiObjectFacts::roleName(const AtspiWire::ObjectPath& object) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(object);
    return found == m_entries.constEnd() ? std::nullopt : found->roleName;
}

void AtspiObjectFacts::setRoleName(const AtspiWire::ObjectPath& object, const AtspiRoleName& name)
{
    std::lock_guard lock(m_mutex);
    entry(object).roleName = name;
}

std::optional<std::optional<AtspiWire::ObjectPath>> AtspiObjectFacts::parent(
    const AtspiWire::ObjectPath& object, Clock::time_point now) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(object);
    // A reading exactly parentLifetime old still counts. A `now` earlier than the reading,
    // possible when another thread stored it after the caller took its time, counts as no reading.
    if (found == m_entries.constEnd() || !found->parent || now - found->parentReadAt > parentLifetime
        || now < found->parentReadAt) {
        return std::nullopt;
    }
    return found->parent;
}

void AtspiObjectFacts::setParent(
    const AtspiWire::ObjectPath& object, const std::optional<AtspiWire::ObjectPath>& parent, Clock::time_point now)
{
    std::lock_guard lock(m_mutex);
    Entry& known = entry(object);
    // An empty `parent` still fills the outer optional, which is how "has no parent" stays
    // distinct from "not known".
    known.parent = parent;
    known.parentReadAt = now;
}

std::optional<AtspiPlacement> AtspiObjectFacts::placement(const AtspiWire::ObjectPath& object) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.constFind(object);
    return found == m_entries.constEnd() ? std::nullopt : found->placement;
}

void AtspiObjectFacts::setPlacement(const AtspiWire::ObjectPath& object, const AtspiPlacement& placement)
{
    std::lock_guard lock(m_mutex);
    entry(object).placement = placement;
}

std::size_t AtspiObjectFacts::size() const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(m_entries.size());
}

} // namespace plim
