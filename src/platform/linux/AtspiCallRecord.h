#pragma once

#include <QString>

#include <chrono>

namespace plim {

// One method call the accessibility backend sent on the bus, as its call log keeps it.
struct AtspiCallRecord {
    QString busName;
    QString path;
    QString interface;
    // The method, or "Get:<property>" for a property read.
    QString method;
    // When it was sent and when its answer (or its batch's last answer) came; unset when it never
    // reached the connection.
    std::chrono::steady_clock::time_point sent {};
    std::chrono::steady_clock::time_point answered {};

    bool operator==(const AtspiCallRecord&) const = default;
};

} // namespace plim
