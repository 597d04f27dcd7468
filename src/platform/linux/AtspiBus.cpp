#include "platform/linux/AtspiBus.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

#include <cmath>

namespace plim {

std::optional<QString> AtspiBus::address()
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"),
        QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = session.call(message, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    const QString found = reply.arguments().front().toString();
    if (found.isEmpty()) {
        return std::nullopt;
    }
    return found;
}

AtspiBus::AtspiBus(QDBusConnection connection, AtspiCallCounter& counter, AtspiCallLog& log)
    : m_connection(std::move(connection))
    , m_counter(counter)
    , m_log(log)
{
}

void AtspiBus::note(
    const QString& busName, const QString& path, const QString& interface, const QString& method, bool property)
{
    m_counter.count(method, property);
    if (m_log.isRecording()) {
        m_log.append(AtspiCallRecord {
            busName, path, interface, property ? QStringLiteral("Get:") + method : method });
    }
}

AXError AtspiBus::errorFor(const QString& name)
{
    static const QStringList late { QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut") };
    static const QStringList gone { QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected") };
    static const QStringList unsupported { QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"),
        QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
        QStringLiteral("org.freedesktop.DBus.Error.NotSupported") };
    if (late.contains(name)) {
        return AXError::cannotComplete;
    }
    if (gone.contains(name)) {
        return AXError::invalidUIElement;
    }
    if (unsupported.contains(name)) {
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}

AtspiBus::Reply AtspiBus::call(const QString& busName, const QString& path, const QString& interface,
    const QString& method, const QVariantList& arguments, Deadline deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(busName, path, interface, method, false);
    QDBusMessage message = QDBusMessage::createMethodCall(busName, path, interface, method);
    message.setArguments(arguments);
    const QDBusMessage reply
        = m_connection.call(message, QDBus::Block, int(std::min<qint64>(left.count(), 1 << 30)));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return Reply { AXError::success, {}, reply.arguments() };
    }
    return Reply { errorFor(reply.errorName()), reply.errorName(), {} };
}

AtspiBus::Reply AtspiBus::property(const QString& busName, const QString& path, const QString& interface,
    const QString& name, Deadline deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(busName, path, interface, name, true);
    QDBusMessage message = QDBusMessage::createMethodCall(
        busName, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({ interface, name });
    const QDBusMessage reply
        = m_connection.call(message, QDBus::Block, int(std::min<qint64>(left.count(), 1 << 30)));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return Reply { errorFor(reply.errorName()), reply.errorName(), {} };
    }
    Reply out;
    if (!reply.arguments().isEmpty()) {
        const QVariant value = reply.arguments().front();
        out.arguments.push_back(
            value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value);
    }
    return out;
}

} // namespace plim
