#pragma once

#include "app/foundation/ThemeFont.h"
#include "platform/Appearance.h"

#include <QColor>

#include <optional>

namespace plim {

// The look of the two buttons that confirm or cancel ending a session in the session bar. The
// destructive one is white on the danger red; the other is ink on the chip fill with a hairline
// edge. Titles are 12-point semibold with 12 points of padding either side; 26 points high,
// corner radius 8. While pressed, every colour is darkened by 0.06. Pure.
struct ConfirmButtonStyle {
    static constexpr double sidePadding = 12;
    static constexpr double height = 26;
    static constexpr double radius = 8;
    static constexpr double borderWidth = 1;
    static constexpr double pressedDarkening = 0.06;

    struct Look {
        QColor fill;
        std::optional<QColor> border; // none: no visible edge
        QColor title;
        ThemeFont font;

        bool operator==(const Look&) const = default;
    };

    bool destructive = false;

    Look look(bool pressed, Appearance appearance) const;

    // `color` with 0.06 taken off each of its red, green and blue components, alpha kept.
    static QColor darkened(const QColor& color);
};

} // namespace plim
