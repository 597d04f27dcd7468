#include "platform/linux/AtspiWindowWatch.h"

#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiElementRef.h"
#include "platform/linux/AtspiWindowMemory.h"

namespace plim {

AtspiWindowWatch::AtspiWindowWatch(AtspiWindowMemory& memory)
    : m_memory(memory)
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
    // Of the changes of children only those of applications' roots, their lists of windows: the
    // bus itself leaves the others out.
    connection.connect(QString(), QLatin1String(AtspiElementRef::applicationPath),
        QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("ChildrenChanged"), this,
        SLOT(childrenChanged(QDBusMessage)));
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    // Applications send only the events someone registered for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (const QString& event : { QStringLiteral("window:"), QStringLiteral("object:children-changed") }) {
        bus.registerEvent(event, deadline);
    }
}

void AtspiWindowWatch::windowEvent(const QDBusMessage& message)
{
    m_memory.windowEvent(message.service());
}

void AtspiWindowWatch::childrenChanged(const QDBusMessage& message)
{
    m_memory.childrenChanged(AtspiWire::ObjectPath { message.service(), message.path() });
}

void AtspiWindowWatch::stateChanged(const QDBusMessage& message)
{
    m_memory.stateChanged(AtspiWire::ObjectPath { message.service(), message.path() });
}

} // namespace plim
