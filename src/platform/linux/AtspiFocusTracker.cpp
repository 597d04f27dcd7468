/*
 * Keeps the latest focus gain and loss heard from the bus. start() connects the two slots before
 * it registers the events; the slots then write the shared fields under the mutex, and focused()
 * reads them under the same one. The catch-up calls deliver queued events early, so that a
 * following focused() sees them.
 */
#include "platform/linux/AtspiFocusTracker.h"

#include "platform/linux/AtspiBus.h"

#include <QCoreApplication>

namespace plim {

void AtspiFocusTracker::start(AtspiBus& bus)
{
    QDBusConnection& connection = bus.connection();
    // Empty service and path match any sender and any object.
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(stateChanged(QDBusMessage)));
    connection.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"),
        QStringLiteral("Focus"), this, SLOT(focusEvent(QDBusMessage)));
    // Applications send only the events someone registered for.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // Both registrations share one deadline, two seconds from here.
    for (const QString& event :
        { QStringLiteral("object:state-changed:focused"), QStringLiteral("focus:") }) {
        bus.registerEvent(event, deadline);
    }
}

std::optional<AtspiWire::ObjectPath> AtspiFocusTracker::focused() const
{
    std::lock_guard lock(m_mutex);
    if (m_focused) {
        return m_focused;
    }
    // A loss 600 ms ago is still answered for, one 1200 ms ago is not.
    if (m_lost && std::chrono::steady_clock::now() - m_lostAt <= lostFocusKept) {
        return m_lost;
    }
    return std::nullopt;
}

void AtspiFocusTracker::catchUp()
{
    // Type 0 means events of any type, but only those posted to this object are delivered.
    QCoreApplication::sendPostedEvents(this, 0);
}

void AtspiFocusTracker::catchUpThrough(QDBusConnection& connection)
{
    constexpr int roundTripMilliseconds = 100;
    const QDBusMessage ping = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // The answer is not looked at: if the ping fails or takes longer than 100 ms, the events that
    // have arrived by then are still taken.
    connection.call(ping, QDBus::Block, roundTripMilliseconds);
    catchUp();
}

void AtspiFocusTracker::stateChanged(const QDBusMessage& message)
{
    const QVariantList arguments = message.arguments();
    // The first argument names the state that changed, the second is nonzero when it was gained.
    if (arguments.size() < 2 || arguments[0].toString() != QLatin1String("focused")) {
        return;
    }
    const AtspiWire::ObjectPath source { message.service(), message.path() };
    std::lock_guard lock(m_mutex);
    if (arguments[1].toInt() != 0) {
        m_focused = source;
        m_lost.reset();
    } else if (!m_focused || m_focused == source) {
        // Reached only for the current object, or when none is known. If B has gained the focus
        // and A's loss arrives late, B stays.
        m_focused.reset();
        m_lost = source;
        m_lostAt = std::chrono::steady_clock::now();
    }
}

void AtspiFocusTracker::focusEvent(const QDBusMessage& message)
{
    std::lock_guard lock(m_mutex);
    // This event only tells of a gain, so it replaces the current object without a check and
    // clears the remembered loss.
    m_focused = AtspiWire::ObjectPath { message.service(), message.path() };
    m_lost.reset();
}

} // namespace plim
