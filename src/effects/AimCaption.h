#pragma once

#include "effects/AimShortcut.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim {

// What a caption chip says: a bold title, an optional dimmer detail and key hints. The empty
// caption has an empty title, no detail and no keys.
struct AimCaption {
    QString title;
    std::optional<QString> detail;
    std::vector<AimShortcut> keys;

    bool operator==(const AimCaption&) const = default;
};

} // namespace plim
