#pragma once

// The floor of the desktop benchmarks: what reading the element under a point costs when nothing
// but the unavoidable calls is made, straight on the accessibility bus and through none of the
// program's code. From a window already known, the hit test goes down with GetAccessibleAtPoint
// until no deeper child answers (two calls for a label right in a window), then the element's
// role, name, extents and state are asked: six calls on the Qt sample. Measured in the same run
// as the program's figures, so the machine's load weighs on both alike.
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiWire.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <atspi/atspi-constants.h>

#include <chrono>
#include <cmath>
#include <optional>

namespace plim::bench {

class BareBusFloor {
public:
    struct Read {
        double seconds = 0;
        int calls = 0;
        bool ok = false;
    };

    BareBusFloor()
        : m_connection(connect())
    {
    }
    ~BareBusFloor() { QDBusConnection::disconnectFromBus(m_connection.name()); }
    BareBusFloor(const BareBusFloor&) = delete;
    BareBusFloor& operator=(const BareBusFloor&) = delete;

    bool isConnected() const { return m_connection.isConnected(); }

    // One read of the element under `point` (accessibility space) inside `window`.
    Read read(const AtspiWire::ObjectPath& window, Point point)
    {
        Read result;
        const auto start = std::chrono::steady_clock::now();
        AtspiWire::ObjectPath current = window;
        for (int level = 0; level < 32; ++level) {
            const QDBusMessage reply = call(current, QStringLiteral("org.a11y.atspi.Component"),
                QStringLiteral("GetAccessibleAtPoint"),
                { int(std::floor(point.x)), int(std::floor(point.y)), uint(ATSPI_COORD_TYPE_SCREEN) });
            ++result.calls;
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                break;
            }
            const std::optional<AtspiWire::ObjectPath> next = AtspiWire::objectPath(reply.arguments().front());
            if (!next || *next == current) {
                break;
            }
            current = *next;
        }
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        bool answered = call(current, accessible, QStringLiteral("GetRole")).type() == QDBusMessage::ReplyMessage;
        QDBusMessage name = QDBusMessage::createMethodCall(current.first, current.second,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        name.setArguments({ accessible, QStringLiteral("Name") });
        answered = m_connection.call(name, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage && answered;
        answered = call(current, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                       { uint(ATSPI_COORD_TYPE_SCREEN) })
                .type()
                == QDBusMessage::ReplyMessage
            && answered;
        answered = call(current, accessible, QStringLiteral("GetState")).type() == QDBusMessage::ReplyMessage
            && answered;
        result.calls += 4;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.ok = answered;
        return result;
    }

private:
    static QDBusConnection connect()
    {
        const std::optional<QString> address = AtspiBus::address();
        const QString name = QStringLiteral("plim-bench-floor");
        return address ? QDBusConnection::connectToBus(*address, name) : QDBusConnection(name);
    }

    QDBusMessage call(const AtspiWire::ObjectPath& object, const QString& interface, const QString& method,
        const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(object.first, object.second, interface, method);
        message.setArguments(arguments);
        return m_connection.call(message, QDBus::Block, 5000);
    }

    QDBusConnection m_connection;
};

} // namespace plim::bench
