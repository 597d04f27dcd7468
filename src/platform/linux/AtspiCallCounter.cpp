/*
 * Sorts each bus call into a kind by its name and tallies the kinds in an array of atomics.
 * count() adds to the tally, counts() copies it into plain numbers, and two such copies are
 * subtracted with since() to measure a stretch of work. The kind's value is the index into both
 * arrays.
 */
#include "platform/linux/AtspiCallCounter.h"

#include <QHash>

namespace plim {

std::uint64_t AtspiCallCounter::Counts::total() const
{
    std::uint64_t sum = 0;
    for (const std::uint64_t each : byKind) {
        sum += each;
    }
    return sum;
}

// `earlier` must be the older copy from the same counter, as the numbers are unsigned and would
// wrap. With 12 role calls then and 15 now, the difference holds 3.
AtspiCallCounter::Counts AtspiCallCounter::Counts::since(const Counts& earlier) const
{
    Counts difference;
    for (std::size_t i = 0; i < byKind.size(); ++i) {
        difference.byKind[i] = byKind[i] - earlier.byKind[i];
    }
    return difference;
}

void AtspiCallCounter::count(const QString& method, bool property)
{
    // Relaxed order is enough: the increment itself loses nothing, and no other data is published
    // through it.
    m_counts[std::size_t(kindOf(method, property))].fetch_add(1, std::memory_order_relaxed);
}

AtspiCallCounter::Counts AtspiCallCounter::counts() const
{
    // The kinds are read one after another, so calls counted meanwhile may show in some entries
    // and not in others.
    Counts now;
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        now.byKind[i] = m_counts[i].load(std::memory_order_relaxed);
    }
    return now;
}

// Methods and properties have separate tables, so "Name" is Kind::name as a property but
// Kind::otherMethod as a method. Unlisted names fall to the two catch-all kinds.
AtspiCallCounter::Kind AtspiCallCounter::kindOf(const QString& method, bool property)
{
    static const QHash<QString, Kind> methods {
        { QStringLiteral("GetRole"), Kind::role },
        { QStringLiteral("GetState"), Kind::state },
        { QStringLiteral("GetInterfaces"), Kind::interfaces },
        { QStringLiteral("GetChildren"), Kind::children },
        { QStringLiteral("GetChildAtIndex"), Kind::children },
        { QStringLiteral("GetExtents"), Kind::extents },
        { QStringLiteral("GetAccessibleAtPoint"), Kind::hitTest },
        { QStringLiteral("GetText"), Kind::text },
        { QStringLiteral("GetAttributes"), Kind::attributes },
        { QStringLiteral("GetAll"), Kind::attributes },
    };
    static const QHash<QString, Kind> properties {
        { QStringLiteral("Parent"), Kind::parent },
        { QStringLiteral("ChildCount"), Kind::children },
        { QStringLiteral("Name"), Kind::name },
        { QStringLiteral("Description"), Kind::description },
    };
    if (property) {
        return properties.value(method, Kind::otherProperty);
    }
    return methods.value(method, Kind::otherMethod);
}

const char* AtspiCallCounter::nameOf(Kind kind)
{
    switch (kind) {
    case Kind::role:
        return "role";
    case Kind::state:
        return "state";
    case Kind::interfaces:
        return "interfaces";
    case Kind::children:
        return "children";
    case Kind::parent:
        return "parent";
    case Kind::name:
        return "name";
    case Kind::description:
        return "description";
    case Kind::extents:
        return "extents";
    case Kind::hitTest:
        return "hit_test";
    case Kind::text:
        return "text";
    case Kind::attributes:
        return "attributes";
    case Kind::otherMethod:
        return "other_method";
    case Kind::otherProperty:
        return "other_property";
    // The array size, not a kind of call, so it has no name.
    case Kind::count:
        break;
    }
    return "";
}

} // namespace plim
