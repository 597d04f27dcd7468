#pragma once

#include "platform/AXError.h"
#include "platform/linux/AtspiCallConnection.h"
#include "platform/linux/AtspiCallCounter.h"
#include "platform/linux/AtspiCallLog.h"
#include "platform/linux/AtspiObjectFacts.h"
#include "platform/linux/AtspiPlacing.h"
#include "platform/linux/AtspiTextGeometry.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plim {

// The accessibility bus as the backend talks to it: blocking method calls, each bounded by the
// deadline of the request it belongs to, with the bus's errors turned into the interface's.
//
// - No answer before the deadline (or a deadline already past, in which case nothing is sent):
//   cannotComplete.
// - The application or the object is not there: invalidUIElement.
// - The object has no such method, interface or property: attributeUnsupported.
// - Anything else: failure.
//
// Method calls go through a connection of their own (AtspiCallConnection), sent and answered on
// the calling thread; signals, and the registration of the events they carry, go through Qt's
// connection(). Replies come in plain shapes: numbers and strings as themselves, a structure as a
// QVariantList, an array as a QVariantList or a QStringList, a dictionary as a QVariantMap, a
// variant as what it holds (see AtspiMessageCodec).
//
// Every call is counted, and recorded in the call log while a test records. The bus also keeps
// what is known for good about its objects (facts(), which every AtspiObject consults before it
// asks) and which connections went away (an application that quit or left the bus). Calls may
// come from any thread, but the backend makes them from its worker thread only.
class AtspiBus {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    struct Reply {
        AXError error = AXError::success;
        QString errorName;
        QVariantList arguments;

        bool ok() const { return error == AXError::success; }
        QVariant first() const { return arguments.isEmpty() ? QVariant() : arguments.front(); }
    };

    // The accessibility bus of this session, as the session bus's launcher names it; none when
    // there is none (no session bus, or accessibility support is not installed).
    static std::optional<QString> address();

    // `connection` carries signals; the calls go to `callAddress`, a message bus's address or
    // (with Peer::single) a peer's.
    AtspiBus(QDBusConnection connection, const QString& callAddress, AtspiCallConnection::Peer peer,
        AtspiCallCounter& counter, AtspiCallLog& log);

    bool isConnected() const { return m_connection.isConnected() && m_calls.isConnected(); }
    QDBusConnection& connection() { return m_connection; }

    Reply call(const QString& busName, const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments, Deadline deadline);
    // A property through the standard properties interface, its value unwrapped.
    Reply property(const QString& busName, const QString& path, const QString& interface, const QString& name,
        Deadline deadline);

    // One of several calls on an object sent together: a method call, or with `property` the read
    // of the property named `method`.
    struct Request {
        QString interface;
        QString method;
        QVariantList arguments;
        bool property = false;
    };
    // Sends every request before it waits for the first answer, so that the object's application
    // answers them one after the other while the backend waits once: a round trip for all, not one
    // each. The replies come in the order of the requests, each settled as call() and property()
    // settle theirs.
    std::vector<Reply> callAll(const QString& busName, const QString& path, const std::vector<Request>& requests,
        Deadline deadline);
    // A request to a given object, for a batch whose calls go to different objects, or to
    // different applications.
    struct Addressed {
        QString busName;
        QString path;
        Request request;
    };
    // As above, each request to its own object: every one is sent before the first answer is waited
    // for, so the backend waits once for the whole batch (the applications answer side by side, and
    // each application its own requests one after the other). Each call is counted and logged as a
    // single one is, each reply settled against its own connection (a vanished application is
    // noted by the name it had), and all of them end at `deadline`; with a deadline already past
    // nothing is sent and every reply is cannotComplete.
    std::vector<Reply> callAll(const std::vector<Addressed>& requests, Deadline deadline);

    // Asks the registry to have applications send `event` (such as "focus:"); through Qt's
    // connection, whose signals are the ones listened to, so that the registration lives as long
    // as the listening does.
    Reply registerEvent(const QString& event, Deadline deadline);

    static AXError errorFor(const QString& dbusErrorName);

    AtspiObjectFacts& facts() { return m_facts; }
    // How each application places what it answers (window coordinates, offsets at points).
    AtspiPlacing& placing() { return m_placing; }
    // Where the characters of the last texts read stand, for the next read of the same text.
    AtspiTextGeometry& textGeometry() { return m_textGeometry; }
    // Whether a call to the connection was answered with "no such connection" since it was first
    // seen: its application quit or left the bus, and nothing it said is to be believed further.
    bool hasVanished(const QString& busName) const;
    // Whether the connection's bridge may be asked for all of an object's properties at once
    // (Properties.GetAll). Only a bridge whose toolkit is known to answer it is asked: Qt's (6.4
    // here) takes a GetAll for a Get and crashes its application. `noteReadsAll(name, true)` never
    // undoes a false, which a GetAll that failed or left out a property notes.
    bool readsAllProperties(const QString& busName) const;
    void noteReadsAll(const QString& busName, bool answers);

private:
    void note(const QString& method, bool property);
    // Puts the call in the log when it is recording, with when it was sent and answered.
    void logCall(const QString& busName, const QString& path, const QString& interface, const QString& method,
        bool property, std::chrono::steady_clock::time_point sent);
    void noteFailure(const QString& busName, const QString& errorName);
    Reply settle(const QString& busName, const AtspiCallConnection::Answer& answer, bool property);

    QDBusConnection m_connection;
    AtspiCallConnection m_calls;
    AtspiCallCounter& m_counter;
    AtspiCallLog& m_log;
    AtspiObjectFacts m_facts;
    AtspiPlacing m_placing;
    AtspiTextGeometry m_textGeometry;
    mutable std::mutex m_vanishedMutex;
    QSet<QString> m_vanished;
    mutable std::mutex m_readAllMutex;
    QHash<QString, bool> m_readAll;
};

} // namespace plim
