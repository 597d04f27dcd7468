/*
 * Reads and writes the session's accessibility switch through blocking D-Bus property calls, and
 * keeps a record of having changed it. turnOn() writes only after it has read the switch as off,
 * and restore() acts only on the record a successful write left. Both hold the mutex across their
 * calls, so one waits for the other to finish.
 */
#include "platform/linux/AtspiToolkitSwitch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace plim {

namespace {

constexpr int switchTimeoutMs = 2000;

QDBusMessage propertyCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), method);
}

} // namespace

std::optional<bool> AtspiToolkitSwitch::isEnabled()
{
    // An error reply, which a time-out also yields, gives none rather than false, so turnOn() can
    // tell "off" from "unknown".
    QDBusMessage message = propertyCall(QStringLiteral("Get"));
    message.setArguments({ QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled") });
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, switchTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

bool AtspiToolkitSwitch::setEnabled(bool enabled)
{
    QDBusMessage message = propertyCall(QStringLiteral("Set"));
    message.setArguments({ QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
        QVariant::fromValue(QDBusVariant(enabled)) });
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message, QDBus::Block, switchTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool AtspiToolkitSwitch::turnOn()
{
    std::lock_guard lock(m_mutex);
    const std::optional<bool> now = isEnabled();
    if (now == true) {
        return true;
    }
    // An unreadable switch is left untouched: with no known earlier value there would be nothing
    // to restore.
    if (!now || !setEnabled(true)) {
        return false;
    }
    // Reached only when the switch read as off, so false is the value to put back.
    if (!m_original) {
        m_original = false;
    }
    return true;
}

void AtspiToolkitSwitch::restore()
{
    std::lock_guard lock(m_mutex);
    if (m_original) {
        setEnabled(*m_original);
        m_original.reset();
    }
}

} // namespace plim
