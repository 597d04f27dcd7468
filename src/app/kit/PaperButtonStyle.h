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
// Pressed, everything darkens by 0.05; disabled, the button is drawn at 0.45.
// The permission guide's buttons are cut a little larger and quieter: an ordinary one is
// Theme::card with a Theme::line border, 12 points of padding either side, 28 high, corner
// radius 8, and a pressed button of either kind is drawn at 0.8 instead of darkening. Pure.
struct PaperButtonStyle {
    enum class Prominence { ordinary, prominent };
    enum class Role { normal, destructive };
    enum class Cut { paper, guide };

    static constexpr double sidePadding = 11;
    static constexpr double minimumHeight = 26;
    static constexpr double radius = 7;
    static constexpr double borderWidth = 1;
    static constexpr double pressedDarkening = 0.05;
    static constexpr double disabledOpacity = 0.45;
    static constexpr double guideSidePadding = 12;
    static constexpr double guideHeight = 28;
    static constexpr double guideRadius = 8;
    static constexpr double guidePressedOpacity = 0.8;

    struct Look {
        QColor fill;
        std::optional<QColor> border; // none: no visible border
        QColor title;
        ThemeFont font;
        double opacity = 1;

        bool operator==(const Look&) const = default;
    };

    Prominence prominence = Prominence::ordinary;
    Cut cut = Cut::paper;

    Look look(Role role, bool pressed, bool enabled, Appearance appearance) const;

    double sidePaddingWidth() const { return cut == Cut::guide ? guideSidePadding : sidePadding; }
    // The least height; a guide button is exactly this high.
    double leastHeight() const { return cut == Cut::guide ? guideHeight : minimumHeight; }
    double cornerRadius() const { return cut == Cut::guide ? guideRadius : radius; }

    // A colour with 0.05 taken off each of its components, as the pressed look draws it.
    static QColor darkened(const QColor& color);
};

} // namespace plim
