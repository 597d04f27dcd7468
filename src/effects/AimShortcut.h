#pragma once

#include <QString>

namespace plim {

// One key hint of a caption chip: the glyph shown in the keycap and the verb after it.
struct AimShortcut {
    QString key;
    QString title;

    bool operator==(const AimShortcut&) const = default;
};

} // namespace plim
