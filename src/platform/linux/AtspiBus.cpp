/*
 * Sends calls and property reads to objects on the accessibility bus and turns each answer into a
 * Reply holding an AXError, the D-Bus error name and the arguments. A request first turns its
 * deadline into milliseconds left, is counted, goes out, is logged, and then settle() interprets
 * the answer. Along the way settle() records the connections found to be gone, which hasVanished()
 * reports. That record and the one of who answers whole-property reads each have their own mutex,
 * and both are bounded.
 */
#include "platform/linux/AtspiBus.h"

#include <QDBusMessage>

#include <cmath>

namespace plim {

// Asks the session bus where the accessibility bus listens. The call blocks for up to 3000 ms; no
// session bus, an error or timeout, an empty reply and an empty string all come back as none, so a
// caller has one case to handle.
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

AtspiBus::AtspiBus(QDBusConnection connection, const QString& callAddress, AtspiCallConnection::Peer peer,
    AtspiCallCounter& counter, AtspiCallLog& log)
    : m_connection(std::move(connection))
    , m_calls(callAddress, peer)
    , m_counter(counter)
    , m_log(log)
{
}

// Called once the deadline is known to have time left and before sending, so a call that then
// times out is still counted, while one refused for an expired deadline is not.
void AtspiBus::note(const QString& method, bool property)
{
    m_counter.count(method, property);
}

// The end time is taken here, so this has to run straight after the answer arrives, before it is
// settled. A read of the property Name is logged as "Get:Name", which keeps it apart from a method
// of the same name.
void AtspiBus::logCall(const QString& busName, const QString& path, const QString& interface, const QString& method,
    bool property, std::chrono::steady_clock::time_point sent)
{
    if (m_log.isRecording()) {
        m_log.append(AtspiCallRecord { busName, path, interface, property ? QStringLiteral("Get:") + method : method,
            sent, std::chrono::steady_clock::now() });
    }
}

namespace {

// Connections that went are remembered only to tell them from the living; a long run sees few.
constexpr qsizetype mostVanishedNames = 256;

} // namespace

// True only after a call to this name failed for want of an owner. False proves nothing: the name
// may never have been called, or may have been dropped when the set was emptied.
bool AtspiBus::hasVanished(const QString& busName) const
{
    std::lock_guard lock(m_vanishedMutex);
    return m_vanished.contains(busName);
}

// A name with nothing noted counts as false.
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
    // A refusal sticks: false overwrites whatever is stored, but true is stored only for a name
    // not yet known. After false then true the entry remains false, until the map is emptied.
    if (!answers || !m_readAll.contains(busName)) {
        m_readAll.insert(busName, answers);
    }
}

void AtspiBus::noteFailure(const QString& busName, const QString& errorName)
{
    // Only these two errors say the connection itself is gone. A timeout or an unknown object may
    // come from an application that is still running, so neither may mark its name.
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

// Sorts D-Bus error names by what a caller can conclude: too late an answer, an element that no
// longer exists, or a request the object doesn't support. A name in none of the lists, such as
// AccessDenied, becomes a plain failure.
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

// Every answer that came through m_calls passes here, so a vanished connection is noted whichever
// way the request was made. A property read keeps at most one argument, and an answer without any
// leaves the arguments empty.
AtspiBus::Reply AtspiBus::settle(const QString& busName, const AtspiCallConnection::Answer& answer, bool property)
{
    if (!answer.errorName.isEmpty()) {
        noteFailure(busName, answer.errorName);
        return Reply { errorFor(answer.errorName), answer.errorName, {} };
    }
    if (!property) {
        return Reply { AXError::success, {}, answer.arguments };
    }
    // The codec has taken the value out of its variant already.
    Reply out;
    if (!answer.arguments.isEmpty()) {
        out.arguments.push_back(answer.arguments.front());
    }
    return out;
}

namespace {

// None means the deadline has passed. The cast drops fractions, so 0.9 ms left counts as none and
// 1.7 ms as 1. The cap of 1 << 30, about 12 days, keeps a very distant deadline within an int.
std::optional<int> millisecondsUntil(AtspiBus::Deadline deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
        return std::nullopt;
    }
    return int(std::min<qint64>(left.count(), 1 << 30));
}

// The interface that owns the property travels as the first argument, since the call itself is
// addressed to the standard Properties interface.
AtspiCallConnection::Call propertyRead(
    const QString& busName, const QString& path, const QString& interface, const QString& name)
{
    return { busName, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
        { interface, name } };
}

} // namespace

// With the deadline already past, nothing is sent, counted or logged, and the reply is
// cannotComplete with an empty error name; a timeout reported by the bus carries its name.
AtspiBus::Reply AtspiBus::call(const QString& busName, const QString& path, const QString& interface,
    const QString& method, const QVariantList& arguments, Deadline deadline)
{
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(method, false);
    const auto sent = std::chrono::steady_clock::now();
    const AtspiCallConnection::Answer answer = m_calls.call({ busName, path, interface, method, arguments }, *left);
    logCall(busName, path, interface, method, false, sent);
    return settle(busName, answer, false);
}

AtspiBus::Reply AtspiBus::property(const QString& busName, const QString& path, const QString& interface,
    const QString& name, Deadline deadline)
{
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(name, true);
    const auto sent = std::chrono::steady_clock::now();
    const AtspiCallConnection::Answer answer = m_calls.call(propertyRead(busName, path, interface, name), *left);
    logCall(busName, path, interface, name, true, sent);
    return settle(busName, answer, true);
}

std::vector<AtspiBus::Reply> AtspiBus::callAll(
    const QString& busName, const QString& path, const std::vector<Request>& requests, Deadline deadline)
{
    std::vector<Addressed> addressed;
    addressed.reserve(requests.size());
    for (const Request& request : requests) {
        addressed.push_back({ busName, path, request });
    }
    return callAll(addressed, deadline);
}

std::vector<AtspiBus::Reply> AtspiBus::callAll(const std::vector<Addressed>& requests, Deadline deadline)
{
    // Replies match requests by position. Each starts as cannotComplete, so an expired deadline
    // still gives a full-length vector, and a request left without an answer keeps that error.
    std::vector<Reply> replies(requests.size(), Reply { AXError::cannotComplete, {}, {} });
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left || requests.empty()) {
        return replies;
    }
    std::vector<AtspiCallConnection::Call> calls;
    calls.reserve(requests.size());
    for (const Addressed& each : requests) {
        const Request& request = each.request;
        note(request.method, request.property);
        calls.push_back(request.property
                ? propertyRead(each.busName, each.path, request.interface, request.method)
                : AtspiCallConnection::Call { each.busName, each.path, request.interface, request.method,
                    request.arguments });
    }
    const auto sent = std::chrono::steady_clock::now();
    const std::vector<AtspiCallConnection::Answer> answers = m_calls.callAll(calls, *left);
    // The whole batch shares one start time and is logged after it has returned, so each record
    // spans the batch: ten calls taking 40 ms together show about 40 ms each.
    for (const Addressed& each : requests) {
        logCall(each.busName, each.path, each.request.interface, each.request.method, each.request.property, sent);
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
        replies[i] = settle(requests[i].busName, answers[i], requests[i].request.property);
    }
    return replies;
}

AtspiBus::Reply AtspiBus::registerEvent(const QString& event, Deadline deadline)
{
    const QString registry = QStringLiteral("org.a11y.atspi.Registry");
    const QString path = QStringLiteral("/org/a11y/atspi/registry");
    const QString method = QStringLiteral("RegisterEvent");
    const std::optional<int> left = millisecondsUntil(deadline);
    if (!left) {
        return Reply { AXError::cannotComplete, {}, {} };
    }
    note(method, false);
    const auto sent = std::chrono::steady_clock::now();
    QDBusMessage message = QDBusMessage::createMethodCall(registry, path, registry, method);
    message.setArguments({ event });
    // This goes over m_connection, not m_calls, and skips settle(): an error is translated the
    // same way, but the registry's name is not added to the vanished ones.
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, *left);
    logCall(registry, path, registry, method, false, sent);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return Reply { errorFor(reply.errorName()), reply.errorName(), {} };
    }
    return Reply { AXError::success, {}, reply.arguments() };
}

} // namespace plim
