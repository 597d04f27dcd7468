/*
 * Sends method calls over a private libdbus connection and turns each outcome, failures included,
 * into an Answer. Single calls and batches take the same path: open() hands out a referenced
 * connection, messageFor() builds the message, libdbus waits for the reply, answerOf() reads it,
 * and drain() empties the queue before the reference is given back. The mutex guards the
 * connection pointer, not the wait for an answer. A dropped connection is noticed in open(), so it
 * is replaced when the next call starts.
 */
#include "platform/linux/AtspiCallConnection.h"

#include "platform/linux/AtspiMessageCodec.h"

#include <dbus/dbus.h>

#include <memory>

namespace plim {

namespace {

const QString disconnected = QStringLiteral(DBUS_ERROR_DISCONNECTED);
const QString notWritten = QStringLiteral(DBUS_ERROR_FAILED);

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct PendingUnref {
    void operator()(DBusPendingCall* pending) const { dbus_pending_call_unref(pending); }
};
using Pending = std::unique_ptr<DBusPendingCall, PendingUnref>;

// Opens a private connection, which libdbus shares with nobody, so its holder must close it before
// dropping the last reference. A single peer skips the registration, as there is no bus to say
// Hello to. Gives null on an empty address or a failure, with nothing left open.
DBusConnection* connectTo(const QString& address, AtspiCallConnection::Peer peer)
{
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    if (address.isEmpty()) {
        return nullptr;
    }
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.toUtf8().constData(), &error);
    if (connection == nullptr) {
        dbus_error_free(&error);
        return nullptr;
    }
    // A bus that goes away must not end the program, which is what libdbus does by default to
    // connections it opened as a bus's.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    if (peer == AtspiCallConnection::Peer::bus && !dbus_bus_register(connection, &error)) {
        dbus_error_free(&error);
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        return nullptr;
    }
    return connection;
}

// The call as a message; null when its names are not the bus's or its arguments cannot be
// written. libdbus ends the program on a name it refuses, so they are looked at first.
Message messageFor(const AtspiCallConnection::Call& call)
{
    // Held in named arrays because the pointers handed to libdbus below must stay valid until the
    // message is built.
    const QByteArray busName = call.busName.toUtf8();
    const QByteArray path = call.path.toUtf8();
    const QByteArray interface = call.interface.toUtf8();
    const QByteArray method = call.method.toUtf8();
    if (!dbus_validate_bus_name(busName.constData(), nullptr) || !dbus_validate_path(path.constData(), nullptr)
        || !dbus_validate_interface(interface.constData(), nullptr)
        || !dbus_validate_member(method.constData(), nullptr)) {
        return nullptr;
    }
    Message message(dbus_message_new_method_call(
        busName.constData(), path.constData(), interface.constData(), method.constData()));
    if (!message || !AtspiMessageCodec::append(message.get(), call.arguments)) {
        return nullptr;
    }
    return message;
}

// Keeps only the name of an error reply; its text is dropped. Error messages get here from
// callAll(), since in call() libdbus has already turned them into a DBusError.
AtspiCallConnection::Answer answerOf(DBusMessage* reply)
{
    if (reply == nullptr) {
        return { disconnected, {} };
    }
    if (dbus_message_get_type(reply) == DBUS_MESSAGE_TYPE_ERROR) {
        return { QString::fromUtf8(dbus_message_get_error_name(reply)), {} };
    }
    return { {}, AtspiMessageCodec::read(reply) };
}

} // namespace

// m_connection is built from the two members before it, so they must stay declared ahead of it in
// the class.
AtspiCallConnection::AtspiCallConnection(QString address, Peer peer)
    : m_address(std::move(address))
    , m_peer(peer)
    , m_connection(connectTo(m_address, m_peer))
{
}

AtspiCallConnection::~AtspiCallConnection()
{
    if (m_connection != nullptr) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool AtspiCallConnection::isConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_connection != nullptr;
}

// The caller owns the extra reference taken here and must unref it. It keeps the connection alive
// for a call in progress even if another thread finds it closed and swaps m_connection meanwhile.
DBusConnection* AtspiCallConnection::open()
{
    std::lock_guard lock(m_mutex);
    if (m_connection != nullptr && !dbus_connection_get_is_connected(m_connection)) {
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
        m_connection = nullptr;
    }
    if (m_connection == nullptr) {
        m_connection = connectTo(m_address, m_peer);
    }
    if (m_connection != nullptr) {
        dbus_connection_ref(m_connection);
    }
    return m_connection;
}

void AtspiCallConnection::drain(DBusConnection* connection)
{
    // Nothing is meant to come here but answers, which the calls take; whatever else arrived (the
    // bus's greeting, a stray call) is let go, a call answered as unknown so its sender need not
    // wait out its time.
    while (DBusMessage* stray = dbus_connection_pop_message(connection)) {
        // A sender that asked for no reply gets none; signals and answers that came too late are
        // just dropped.
        if (dbus_message_get_type(stray) == DBUS_MESSAGE_TYPE_METHOD_CALL && !dbus_message_get_no_reply(stray)) {
            if (DBusMessage* refusal
                = dbus_message_new_error(stray, DBUS_ERROR_UNKNOWN_METHOD, "nothing is served here")) {
                dbus_connection_send(connection, refusal, nullptr);
                dbus_message_unref(refusal);
            }
        }
        dbus_message_unref(stray);
    }
}

AtspiCallConnection::Answer AtspiCallConnection::call(const Call& call, int timeoutMilliseconds)
{
    DBusConnection* connection = open();
    if (connection == nullptr) {
        return { disconnected, {} };
    }
    Answer answer;
    if (const Message message = messageFor(call)) {
        DBusError error;
        dbus_error_init(&error);
        const Message reply(
            dbus_connection_send_with_reply_and_block(connection, message.get(), timeoutMilliseconds, &error));
        if (reply) {
            answer = answerOf(reply.get());
        } else {
            answer.errorName = dbus_error_is_set(&error) ? QString::fromUtf8(error.name) : disconnected;
            dbus_error_free(&error);
        }
    } else {
        answer.errorName = notWritten;
    }
    drain(connection);
    dbus_connection_unref(connection);
    return answer;
}

std::vector<AtspiCallConnection::Answer> AtspiCallConnection::callAll(
    const std::vector<Call>& calls, int timeoutMilliseconds)
{
    // Each entry starts as disconnected, so a call that libdbus does not take needs no handling of
    // its own.
    std::vector<Answer> answers(calls.size(), Answer { disconnected, {} });
    DBusConnection* connection = open();
    if (connection == nullptr) {
        return answers;
    }
    std::vector<Pending> pending(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Message message = messageFor(calls[i]);
        if (!message) {
            answers[i].errorName = notWritten;
            continue;
        }
        // libdbus can report success and still leave `sent` null when the connection is already
        // closed; the slot then stays empty and its answer disconnected.
        DBusPendingCall* sent = nullptr;
        if (dbus_connection_send_with_reply(connection, message.get(), &sent, timeoutMilliseconds)) {
            pending[i].reset(sent);
        }
    }
    // Replies to later calls that arrive during an earlier wait are kept by their pending calls,
    // so each lands at its own index. With three calls of which the second cannot be written, the
    // loop waits for 0 and 2 while answers[1] keeps the Failed name.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (!pending[i]) {
            continue;
        }
        // A call not answered in time is answered by libdbus itself, with NoReply.
        dbus_pending_call_block(pending[i].get());
        const Message reply(dbus_pending_call_steal_reply(pending[i].get()));
        answers[i] = answerOf(reply.get());
    }
    drain(connection);
    dbus_connection_unref(connection);
    return answers;
}

} // namespace plim
