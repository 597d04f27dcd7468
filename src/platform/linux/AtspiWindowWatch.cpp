#include "platform/linux/AtspiWindowWatch.h"

#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiTreeChanges.h"
#include "platform/linux/AtspiWindowMemory.h"

namespace plim {

AtspiWindowWatch::AtspiWindowWatch(AtspiWindowMemory& memory, AtspiTreeChanges& changes)
    : m_memory(memory)
    , m_changes(changes)
{
}

void AtspiWindowWatch::start(AtspiBus& bus)
{
    QDBusConnection& connection = bus.connection();
    // Every event of a window says something of the windows under the pointer.
    for (const char* event : { "Create", "Destroy", "Close", "Activate", "Deactivate", "Minimize", "Maximize",
             "Restore", "Reparent", "Raise", "Lower", "Move", "Resize", "Shade", "uUshade" }) {
        connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Window"),
            QString::fromLatin1(event), this, SLOT(windowEvent(QDBusMessage)));
    }
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("ChildrenChanged"), this, SLOT(childrenChanged(QDBusMessage)));
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    // Applications send only the events someone registered for; the tree changes count only when
    // every kind they count was registered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    bool registered = true;
    for (const QString& event : { QStringLiteral("window:"), QStringLiteral("object:children-changed"),
             QStringLiteral("object:state-changed:showing"),
             QStringLiteral("object:state-changed:visible") }) {
        registered = bus.registerEvent(event, deadline).ok() && registered;
    }
    if (registered) {
        m_changes.startListening();
    }
}

void AtspiWindowWatch::windowEvent(const QDBusMessage& message)
{
    // A window taking or giving up the focus, or moved in the stack or on screen, keeps its tree;
    // the others (created, closed, minimised, ...) change what shows.
    static const QStringList sameShape { QStringLiteral("Activate"), QStringLiteral("Deactivate"),
        QStringLiteral("Move"), QStringLiteral("Raise"), QStringLiteral("Lower") };
    if (!sameShape.contains(message.member())) {
        m_changes.changed(message.service());
    }
    m_memory.windowEvent(AtspiWire::ObjectPath { message.service(), message.path() }, message.member());
}

void AtspiWindowWatch::childrenChanged(const QDBusMessage& message)
{
    m_changes.changed(message.service());
    m_memory.childrenChanged(AtspiWire::ObjectPath { message.service(), message.path() });
}

void AtspiWindowWatch::stateChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    const QString state = arguments.isEmpty() ? QString() : arguments[0].toString();
    if (state == QLatin1String("showing") || state == QLatin1String("visible")) {
        m_changes.changed(message.service());
    }
    m_memory.stateChanged(AtspiWire::ObjectPath { message.service(), message.path() }, state);
}

} // namespace plim
