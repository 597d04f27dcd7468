/*
 * Makes, compares and hashes references to accessibility objects. The public constructor leaves
 * the kind at object and the pid at 0; the two factories leave the bus name and path empty
 * instead. Equality and hash read the same four fields, so equal references get equal hashes.
 */
#include "platform/linux/AtspiElementRef.h"

#include <QHashFunctions>

namespace plim {

AtspiElementRef::AtspiElementRef(QString busName, QString path)
    : m_busName(std::move(busName))
    , m_path(std::move(path))
{
}

AtspiElementRef::AtspiElementRef(Kind kind, ProcessId pid)
    : m_kind(kind)
    , m_pid(pid)
{
}

AtspiElementRef AtspiElementRef::systemWide()
{
    return AtspiElementRef(Kind::systemWide, 0);
}

AtspiElementRef AtspiElementRef::absentApplication(ProcessId pid)
{
    return AtspiElementRef(Kind::absentApplication, pid);
}

bool AtspiElementRef::isEqual(const AXElementRef& other) const
{
    // A reference of another class gives null here and so compares unequal.
    const auto* ref = dynamic_cast<const AtspiElementRef*>(&other);
    return ref != nullptr && ref->m_kind == m_kind && ref->m_busName == m_busName && ref->m_path == m_path
        && ref->m_pid == m_pid;
}

std::size_t AtspiElementRef::hashValue() const
{
    return qHashMulti(0, int(m_kind), m_busName, m_path, m_pid);
}

} // namespace plim
