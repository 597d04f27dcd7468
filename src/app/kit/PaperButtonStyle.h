#pragma once

#include "app/foundation/ThemeFont.h"
#include "platform/Appearance.h"

#include <QColor>

#include <optional>

namespace plim {

// The look of the program's push buttons. An ordinary button is Theme::well with a Theme::line
// border and its title in Theme::ink (Theme::danger when destructive), 12-point medium; a
// prominent one is the accent with its title in Theme::onAccent, 12-point semibold, also when
// destructive. 11 points of padding either side, at least 26 points high, corner radius 7.
// Pressed, everything darkens by 0.05; disabled, the button is drawn at 0.45. Pure.
struct PaperButtonStyle {
    enum class Prominence { ordinary, prominent };
    enum class Role { normal, destructive };

    static constexpr double sidePadding = 11;
    static constexpr double minimumHeight = 26;
    static constexpr double radius = 7;
    static constexpr double borderWidth = 1;
    static constexpr double pressedDarkening = 0.05;
    static constexpr double disabledOpacity = 0.45;

    struct Look {
        QColor fill;
        std::optional<QColor> border; // none: no visible border
        QColor title;
        ThemeFont font;
        double opacity = 1;

        bool operator==(const Look&) const = default;
    };

    Prominence prominence = Prominence::ordinary;

    Look look(Role role, bool pressed, bool enabled, Appearance appearance) const;

    // A colour with 0.05 taken off each of its components, as the pressed look draws it.
    static QColor darkened(const QColor& color);
};

} // namespace plim
