#pragma once

#include <QString>
#include <QVariant>

#include <mutex>
#include <vector>

struct DBusConnection;

namespace plim {

// A libdbus connection of the backend's own that carries its method calls to the accessibility
// bus. Each call is sent and its answer read on the calling thread: no other thread is woken to
// carry the message there and back, which is what a call through Qt's bus connection costs.
// Signals and everything else stay on Qt's connection.
//
// Calls may come from any thread (libdbus locks its connection), but the backend makes them from
// its worker thread only. A connection found closed is opened again once at the next call; the
// calls fail with the bus's own error names, so that the caller maps them as it maps any other:
// no answer in time gives org.freedesktop.DBus.Error.NoReply, a connection that cannot be opened
// org.freedesktop.DBus.Error.Disconnected, arguments that cannot be written
// org.freedesktop.DBus.Error.Failed.
class AtspiCallConnection {
public:
    // A message bus (Hello is said and a unique name taken), or a single peer (as tests run it).
    enum class Peer { bus, single };

    struct Call {
        QString busName;
        QString path;
        QString interface;
        QString method;
        QVariantList arguments;
    };

    struct Answer {
        // Empty when the call was answered.
        QString errorName;
        QVariantList arguments;
    };

    // Nothing is connected with an empty address: every call fails as disconnected.
    AtspiCallConnection(QString address, Peer peer);
    ~AtspiCallConnection();
    AtspiCallConnection(const AtspiCallConnection&) = delete;
    AtspiCallConnection& operator=(const AtspiCallConnection&) = delete;

    bool isConnected() const;

    Answer call(const Call& call, int timeoutMilliseconds);
    // Every call is sent before the first answer is waited for; answers in the order of the calls.
    std::vector<Answer> callAll(const std::vector<Call>& calls, int timeoutMilliseconds);

private:
    // The connection to send on, opened again when it was closed; null when it cannot be opened.
    DBusConnection* open();
    void drain(DBusConnection* connection);

    const QString m_address;
    const Peer m_peer;
    mutable std::mutex m_mutex;
    DBusConnection* m_connection = nullptr;
};

} // namespace plim
