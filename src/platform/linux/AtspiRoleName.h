#pragma once

#include <QString>

#include <optional>

namespace plim {

// A role of the bus translated into the program's role vocabulary ("AXButton", …) with the
// subrole that goes with it, if any.
struct AtspiRoleName {
    QString role;
    std::optional<QString> subrole;

    bool operator==(const AtspiRoleName&) const = default;
};

} // namespace plim
