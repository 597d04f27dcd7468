#pragma once

// The floor of the desktop benchmarks: what reading the element under a point costs when nothing
// but the unavoidable calls is made, straight on the accessibility bus and through none of the
// program's code. From a window already known, the hit test goes down with GetAccessibleAtPoint
// until no deeper child answers (two calls for a label right in a window), then the element's
// role, name, extents and state are asked: six calls on the Qt sample. The calls travel as the
// program's do, each sent and answered on the calling thread of a connection of its own, so the
// floor pays no hand-off the program does not. Measured in the same run as the program's figures,
// so the machine's load weighs on both alike.
#include "platform/linux/AtspiBus.h"
#include "platform/linux/AtspiCallConnection.h"
#include "platform/linux/AtspiWire.h"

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
        : m_connection(AtspiBus::address().value_or(QString()), AtspiCallConnection::Peer::bus)
    {
    }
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
            const AtspiCallConnection::Answer reply = call(current, QStringLiteral("org.a11y.atspi.Component"),
                QStringLiteral("GetAccessibleAtPoint"),
                { int(std::floor(point.x)), int(std::floor(point.y)), uint(ATSPI_COORD_TYPE_SCREEN) });
            ++result.calls;
            if (!reply.errorName.isEmpty() || reply.arguments.isEmpty()) {
                break;
            }
            const std::optional<AtspiWire::ObjectPath> next = AtspiWire::objectPath(reply.arguments.front());
            if (!next || *next == current) {
                break;
            }
            current = *next;
        }
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        bool answered = answers(call(current, accessible, QStringLiteral("GetRole")));
        answered = answers(call(current, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                       { accessible, QStringLiteral("Name") }))
            && answered;
        answered = answers(call(current, QStringLiteral("org.a11y.atspi.Component"), QStringLiteral("GetExtents"),
                       { uint(ATSPI_COORD_TYPE_SCREEN) }))
            && answered;
        answered = answers(call(current, accessible, QStringLiteral("GetState"))) && answered;
        result.calls += 4;
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.ok = answered;
        return result;
    }

private:
    static bool answers(const AtspiCallConnection::Answer& answer) { return answer.errorName.isEmpty(); }

    AtspiCallConnection::Answer call(const AtspiWire::ObjectPath& object, const QString& interface,
        const QString& method, const QVariantList& arguments = {})
    {
        return m_connection.call({ object.first, object.second, interface, method, arguments }, 5000);
    }

    AtspiCallConnection m_connection;
};

} // namespace plim::bench
