#pragma once

#include "platform/linux/AtspiBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusConnection>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace plim::testing {

// A bus whose other end is a bridge of the test's own (a virtual object served under `prefix` on a
// private server) instead of an application. The bridge answers on a thread of its own, since the
// bus blocks the test's thread while it waits.
class AtspiPeerBus {
public:
    AtspiPeerBus(QDBusVirtualObject& bridge, const QString& prefix)
        : m_bridge(bridge)
    {
        QObject::connect(&m_server, &QDBusServer::newConnection, [this, prefix](const QDBusConnection& peer) {
            QDBusConnection accepted = peer;
            accepted.registerVirtualObject(prefix, &m_bridge, QDBusConnection::SubPath);
            ++m_accepted;
        });
        // Two connections to the bridge: Qt's, for signals, and the one the calls go through.
        QDBusConnection client = QDBusConnection::connectToPeer(m_server.address(), m_name);
        m_bus = std::make_unique<AtspiBus>(
            client, m_server.address(), AtspiCallConnection::Peer::single, m_counter, m_log);
        const QDeadlineTimer wait(5000);
        while (m_accepted < 2 && !wait.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Registered from this thread, then handed to its own.
        m_bridge.moveToThread(&m_thread);
        m_thread.start();
        // The server may still owe this thread a turn before it hands the calls' connection its
        // first message: one call is made while this thread keeps turning, so that the test's
        // calls, which block it, find the connection ready.
        std::atomic<bool> answered = false;
        std::thread ping([this, &answered] {
            answered = m_bus->call(QStringLiteral("org.example.Bridge"), QStringLiteral("/"), QStringLiteral("org.freedesktop.DBus.Peer"),
                                QStringLiteral("Ping"), {}, std::chrono::steady_clock::now() + std::chrono::seconds(5))
                           .ok();
            m_pinged = true;
        });
        while (!m_pinged) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ping.join();
        m_answered = answered.load();
    }

    ~AtspiPeerBus()
    {
        m_bus.reset();
        QDBusConnection::disconnectFromPeer(m_name);
        m_thread.quit();
        m_thread.wait();
    }

    AtspiPeerBus(const AtspiPeerBus&) = delete;
    AtspiPeerBus& operator=(const AtspiPeerBus&) = delete;

    bool ready() const { return m_accepted == 2 && m_answered && m_bus->isConnected(); }

    AtspiBus& bus() { return *m_bus; }
    AtspiCallLog& log() { return m_log; }
    AtspiCallCounter& counter() { return m_counter; }

private:
    static inline std::atomic<int> s_peers = 0;
    const QString m_name = QStringLiteral("atspi-peer-%1").arg(++s_peers);
    QDBusVirtualObject& m_bridge;
    QThread m_thread;
    QDBusServer m_server { QStringLiteral("unix:tmpdir=/tmp") };
    std::atomic<int> m_accepted = 0;
    std::atomic<bool> m_pinged = false;
    bool m_answered = false;
    AtspiCallCounter m_counter;
    AtspiCallLog m_log;
    std::unique_ptr<AtspiBus> m_bus;
};

} // namespace plim::testing

namespace plim::testing {

// An object reference as the bridges write it, (so).
struct BridgeReference {
    QString busName;
    QDBusObjectPath path;
};

inline QDBusArgument& operator<<(QDBusArgument& argument, const BridgeReference& reference)
{
    argument.beginStructure();
    argument << reference.busName << reference.path;
    argument.endStructure();
    return argument;
}

inline const QDBusArgument& operator>>(const QDBusArgument& argument, BridgeReference& reference)
{
    argument.beginStructure();
    argument >> reference.busName >> reference.path;
    argument.endStructure();
    return argument;
}

} // namespace plim::testing

Q_DECLARE_METATYPE(plim::testing::BridgeReference)
