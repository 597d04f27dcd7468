#pragma once

#include "platform/AXError.h"
#include "platform/linux/AtspiCallCounter.h"
#include "platform/linux/AtspiCallLog.h"

#include <QDBusConnection>
#include <QString>
#include <QVariant>

#include <chrono>
#include <optional>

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
// Every call is counted, and recorded in the call log while a test records. Calls may come from
// any thread, but the backend makes them from its worker thread only.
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

    AtspiBus(QDBusConnection connection, AtspiCallCounter& counter, AtspiCallLog& log);

    bool isConnected() const { return m_connection.isConnected(); }
    QDBusConnection& connection() { return m_connection; }

    Reply call(const QString& busName, const QString& path, const QString& interface, const QString& method,
        const QVariantList& arguments, Deadline deadline);
    // A property through the standard properties interface, its value unwrapped.
    Reply property(const QString& busName, const QString& path, const QString& interface, const QString& name,
        Deadline deadline);

    static AXError errorFor(const QString& dbusErrorName);

private:
    void note(const QString& busName, const QString& path, const QString& interface, const QString& method,
        bool property);

    QDBusConnection m_connection;
    AtspiCallCounter& m_counter;
    AtspiCallLog& m_log;
};

} // namespace plim
