#include "platform/linux/AtspiBus.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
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

namespace {

// Connections that went are remembered only to tell them from the living; a long run sees few.
constexpr qsizetype mostVanishedNames = 256;

} // namespace

bool AtspiBus::hasVanished(const QString& busName) const
{
    std::lock_guard lock(m_vanishedMutex);
    return m_vanished.contains(busName);
}

bool AtspiBus::readsAllProperties(const QString& busName) const
{
    std::lock_guard lock(m_readAllMutex);
    return m_readAll.value(busName, false);
}

void AtspiBus::noteReadsAll(const QString& busName, bool answers)
{
    std::lock_guard lock(m_readAllMutex);
    // Unique connection names are never reused, so a long run could only pile up the names of
    // applications that quit; forgotten, a living one is asked one property at a time.
    if (m_readAll.size() >= mostVanishedNames && !m_readAll.contains(busName)) {
        m_readAll.clear();
    }
    if (!answers || !m_readAll.contains(busName)) {
        m_readAll.insert(busName, answers);
    }
}

void AtspiBus::noteFailure(const QString& busName, const QString& errorName)
{
    if (errorName != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        && errorName != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return;
    }
    std::lock_guard lock(m_vanishedMutex);
    if (m_vanished.size() >= mostVanishedNames) {
        m_vanished.clear();
    }
    m_vanished.insert(busName);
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

AtspiBus::Reply AtspiBus::settle(const QString& busName, const QDBusMessage& reply, bool property)
{
    if (reply.type() != QDBusMessage::ReplyMessage) {
        noteFailure(busName, reply.errorName());
        return Reply { errorFor(reply.errorName()), reply.errorName(), {} };
    }
    if (!property) {
        return Reply { AXError::success, {}, reply.arguments() };
    }
    Reply out;
    if (!reply.arguments().isEmpty()) {
        const QVariant value = reply.arguments().front();
        out.arguments.push_back(
            value.canConvert<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value);
    }
    return out;
}

namespace {

std::optional<int> millisecondsUntil(AtspiBus::Deadline deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return std::nullopt;
    }
    return int(std::min<qint64>(left.count(), 1 << 30));
}

QDBusMessage propertyRead(const QString& busName, const QString& path, const QString& interface, const QString& name)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        busName, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({ interface, name });
    return message;
}

} // namespace

AtspiBus::Reply AtspiBus::call(const QString& busName, const QString& path, const QString& interface,
    const QString& method, const QVariantList& arguments, Deadline deadline)
{
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(busName, path, interface, method, false);
    QDBusMessage message = QDBusMessage::createMethodCall(busName, path, interface, method);
    message.setArguments(arguments);
    return settle(busName, m_connection.call(message, QDBus::Block, *left), false);
}

AtspiBus::Reply AtspiBus::property(const QString& busName, const QString& path, const QString& interface,
    const QString& name, Deadline deadline)
{
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(busName, path, interface, name, true);
    return settle(busName, m_connection.call(propertyRead(busName, path, interface, name), QDBus::Block, *left), true);
}

std::vector<AtspiBus::Reply> AtspiBus::callAll(
    const QString& busName, const QString& path, const std::vector<Request>& requests, Deadline deadline)
{
    std::vector<Reply> replies(requests.size(), Reply { AXError::cannotComplete, {}, {} });
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return replies;
    }
    std::vector<QDBusPendingCall> pending;
    pending.reserve(requests.size());
    for (const Request& request : requests) {
        note(busName, path, request.interface, request.method, request.property);
        QDBusMessage message = request.property
            ? propertyRead(busName, path, request.interface, request.method)
            : QDBusMessage::createMethodCall(busName, path, request.interface, request.method);
        if (!request.property) {
            message.setArguments(request.arguments);
        }
        pending.push_back(m_connection.asyncCall(message, *left));
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
        pending[i].waitForFinished();
        replies[i] = settle(busName, pending[i].reply(), requests[i].property);
    }
    return replies;
}

} // namespace plim
