#pragma once

#include <QString>

namespace plim {

// One method call the accessibility backend sent on the bus, as its call log keeps it.
struct AtspiCallRecord {
    QString busName;
    QString path;
    QString interface;
    // The method, or "Get:<property>" for a property read.
    QString method;

    bool operator==(const AtspiCallRecord&) const = default;
};

} // namespace plim
