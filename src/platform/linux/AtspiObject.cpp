#include "platform/linux/AtspiObject.h"

#include "platform/linux/AtspiElementRef.h"

#include <atspi/atspi-constants.h>

#include <limits>

namespace plim {

AtspiObject::AtspiObject(
    AtspiBus& bus, QString busName, QString path, AtspiBus::Deadline deadline, AtspiTextOffsets::Unit unit)
    : m_bus(&bus)
    , m_busName(std::move(busName))
    , m_path(std::move(path))
    , m_deadline(deadline)
    , m_unit(unit)
{
}

AtspiObject AtspiObject::other(const AtspiWire::ObjectPath& path) const
{
    return AtspiObject(*m_bus, path.first, path.second, m_deadline, m_unit);
}

AXError AtspiObject::settle(AXError error)
{
    if (error != AXError::attributeUnsupported) {
        return error;
    }
    const AXError alive = check();
    return alive == AXError::success ? AXError::attributeUnsupported : alive;
}

AXError AtspiObject::check()
{
    const AXResult<std::uint32_t> known = role();
    if (!known.ok()) {
        return known.error();
    }
    return AXError::success;
}

AtspiBus::Reply AtspiObject::call(
    const QString& interface, const QString& method, const QVariantList& arguments)
{
    AtspiBus::Reply reply = m_bus->call(m_busName, m_path, interface, method, arguments, m_deadline);
    reply.error = settle(reply.error);
    return reply;
}

AtspiBus::Reply AtspiObject::property(const QString& interface, const QString& name)
{
    AtspiBus::Reply reply = m_bus->property(m_busName, m_path, interface, name, m_deadline);
    reply.error = settle(reply.error);
    return reply;
}

AXResult<std::uint32_t> AtspiObject::role()
{
    if (!m_role) {
        const AtspiBus::Reply reply
            = m_bus->call(m_busName, m_path, accessibleInterface, QStringLiteral("GetRole"), {}, m_deadline);
        if (!reply.ok()) {
            // An object the application no longer knows answers nothing at all.
            m_role = reply.error == AXError::attributeUnsupported ? AXError::invalidUIElement : reply.error;
        } else {
            m_role = std::uint32_t(reply.first().toUInt());
        }
    }
    return *m_role;
}

AXResult<AtspiStates> AtspiObject::states()
{
    if (!m_states) {
        const AtspiBus::Reply reply = call(accessibleInterface, QStringLiteral("GetState"));
        if (!reply.ok()) {
            m_states = reply.error;
        } else {
            const AtspiStates found = AtspiWire::states(reply.first());
            m_states = found.has(ATSPI_STATE_DEFUNCT) ? AXResult<AtspiStates>(AXError::invalidUIElement)
                                                      : AXResult<AtspiStates>(found);
        }
    }
    return *m_states;
}

bool AtspiObject::implements(const QString& interface)
{
    if (!m_interfaces) {
        const AtspiBus::Reply reply = call(accessibleInterface, QStringLiteral("GetInterfaces"));
        m_interfaces = reply.ok() ? AtspiWire::stringList(reply.first()) : QStringList();
    }
    return m_interfaces->contains(interface);
}

AXResult<QString> AtspiObject::name()
{
    const AtspiBus::Reply reply = property(accessibleInterface, QStringLiteral("Name"));
    if (!reply.ok()) {
        return reply.error;
    }
    return reply.first().toString();
}

AXResult<QString> AtspiObject::description()
{
    const AtspiBus::Reply reply = property(accessibleInterface, QStringLiteral("Description"));
    if (!reply.ok()) {
        return reply.error;
    }
    return reply.first().toString();
}

AXResult<std::optional<AtspiWire::ObjectPath>> AtspiObject::parent()
{
    if (m_path == QLatin1String(AtspiElementRef::applicationPath)) {
        return std::optional<AtspiWire::ObjectPath>();
    }
    if (!m_parent) {
        const AtspiBus::Reply reply = property(accessibleInterface, QStringLiteral("Parent"));
        if (!reply.ok()) {
            m_parent = reply.error;
        } else {
            std::optional<AtspiWire::ObjectPath> found = AtspiWire::objectPath(reply.first());
            // The desktop lives on the registry's connection: above an application there is nothing.
            if (found && found->first != m_busName) {
                found.reset();
            }
            m_parent = found;
        }
    }
    return *m_parent;
}

AXResult<std::vector<AtspiWire::ObjectPath>> AtspiObject::children()
{
    const AtspiBus::Reply reply = call(accessibleInterface, QStringLiteral("GetChildren"));
    if (reply.ok()) {
        return AtspiWire::objectPaths(reply.first());
    }
    if (reply.error != AXError::attributeUnsupported) {
        return reply.error;
    }
    // Toolkits that do not list their children at once give them one by one.
    const AtspiBus::Reply count = property(accessibleInterface, QStringLiteral("ChildCount"));
    if (!count.ok()) {
        return count.error;
    }
    std::vector<AtspiWire::ObjectPath> found;
    for (int i = 0; i < count.first().toInt(); ++i) {
        const AtspiBus::Reply child = call(accessibleInterface, QStringLiteral("GetChildAtIndex"), { i });
        if (!child.ok()) {
            return child.error;
        }
        if (std::optional<AtspiWire::ObjectPath> path = AtspiWire::objectPath(child.first())) {
            found.push_back(std::move(*path));
        }
    }
    return found;
}

AXResult<Rect> AtspiObject::extents()
{
    if (!implements(componentInterface)) {
        return check() == AXError::success ? AXError::noValue : check();
    }
    const AtspiBus::Reply reply
        = call(componentInterface, QStringLiteral("GetExtents"), { uint(ATSPI_COORD_TYPE_SCREEN) });
    if (!reply.ok()) {
        return reply.error;
    }
    const std::optional<Rect> frame = AtspiWire::rect(reply.arguments);
    if (!frame) {
        return AXError::failure;
    }
    // Toolkits place what they cannot place (off-screen cells, hidden parts) at the smallest
    // integer, or give it a size of -1 by -1 (a notebook page whose tab is hidden): such an
    // object is nowhere, not a pixel above the screen's corner.
    if (frame->minX() <= double(std::numeric_limits<std::int32_t>::min())
        || frame->minY() <= double(std::numeric_limits<std::int32_t>::min()) || frame->size.width < 0
        || frame->size.height < 0) {
        return AXError::noValue;
    }
    return *frame;
}

AXResult<QMap<QString, QString>> AtspiObject::attributes()
{
    if (!m_attributes) {
        const AtspiBus::Reply reply = call(accessibleInterface, QStringLiteral("GetAttributes"));
        m_attributes = reply.ok() ? AXResult<QMap<QString, QString>>(AtspiWire::stringMap(reply.first()))
                                  : AXResult<QMap<QString, QString>>(reply.error);
    }
    return *m_attributes;
}

AXResult<AtspiTextOffsets> AtspiObject::text()
{
    if (!m_text) {
        if (!implements(textInterface)) {
            const AXError alive = check();
            m_text = alive == AXError::success ? AXError::noValue : alive;
        } else {
            const AtspiBus::Reply reply = call(textInterface, QStringLiteral("GetText"), { 0, -1 });
            m_text = reply.ok()
                ? AXResult<AtspiTextOffsets>(AtspiTextOffsets(reply.first().toString(), m_unit))
                : AXResult<AtspiTextOffsets>(reply.error);
        }
    }
    return *m_text;
}

AXResult<QString> AtspiObject::documentAttribute(const QString& name)
{
    if (!implements(documentInterface)) {
        return AXError::noValue;
    }
    const AtspiBus::Reply reply = call(documentInterface, QStringLiteral("GetAttributeValue"), { name });
    if (!reply.ok()) {
        return reply.error;
    }
    return reply.first().toString();
}

} // namespace plim
