#pragma once

#include "app/foundation/ThemeColor.h"
#include "app/foundation/ThemeFont.h"
#include "model/Size.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>

namespace plim {

// The look of the program's windows in one place: colours for the light and the dark
// appearance, fonts, corner radii, spacing, window and panel sizes, the two images, and the
// colour each source application gets (appTint). The overlays of the visual effects do not use it.
//
// Every token is made once, on first use, and never changes; reading one is safe from any thread
// (the images need a QGuiApplication). Sizes are device-independent pixels.
class Theme {
public:
    Theme() = delete;

    // Colours.
    static const ThemeColor& accentNSColor(); // for layers painted outside the widgets (pins, editor)
    static const ThemeColor& accent();
    static const ThemeColor& onAccent(); // text and glyphs on an accent fill
    static const ThemeColor& accentSoft();
    static const ThemeColor& panelFill();
    static const ThemeColor& card();
    static const ThemeColor& well();
    static const ThemeColor& ink();
    static const ThemeColor& inkSecondary();
    static const ThemeColor& inkTertiary(); // also the tint of an unknown application
    static const ThemeColor& line();
    static const ThemeColor& lineFaint();
    static const ThemeColor& fillSubtle();
    static const ThemeColor& paper();
    static const ThemeColor& paperShade();
    static const ThemeColor& backdrop();
    static const ThemeColor& glowPeach();
    static const ThemeColor& glowBlue();
    static const ThemeColor& glowRose();
    static const ThemeColor& shadow();
    static const ThemeColor& shadowStrong();
    static const ThemeColor& danger(); // the same in both appearances
    static const ThemeColor& ok();
    static const ThemeColor& warning();
    // Second names: the very same objects as fillSubtle() and inkSecondary().
    static const ThemeColor& keycapFill();
    static const ThemeColor& keycapText();
    // Second names the history window's drawing goes by: the hover fill of rows and menu rows is
    // lineFaint() (7 %), the faint fill behind symbols, chips and the Cancel button fillSubtle().
    static const ThemeColor& hoverFill();
    static const ThemeColor& faintFill();

    // Application tints.
    static const std::array<std::uint32_t, 9>& appTintPalette(); // 0xRRGGBB
    static const std::map<QString, std::uint32_t>& knownAppTints();
    // The colour of a source application: inkTertiary() without an identifier, else its entry of
    // knownAppTints() (exact match), else the palette entry its FNV-1a hash picks. All but the
    // first are fixed colours.
    static ThemeColor appTint(const std::optional<QString>& bundleIdentifier);
    // 32-bit FNV-1a of the UTF-8 bytes.
    static std::uint32_t fnv1a(const QByteArray& bytes);

    // Corner radii.
    static constexpr double panelRadius = 14;
    static constexpr double historyPanelRadius = 20;
    static constexpr double rowRadius = 8;
    static constexpr double tileRadius = 10;
    static constexpr double cardRadius = 12;
    static constexpr double thumbnailRadius = 6;
    static constexpr double controlRadius = 8;
    static constexpr double keycapRadius = 5;

    // Spacing steps.
    static constexpr double spaceXS = 4;
    static constexpr double spaceS = 8;
    static constexpr double spaceM = 12;
    static constexpr double spaceL = 16;
    static constexpr double spaceXL = 20;

    // Fonts.
    static const ThemeFont& commentMetaFont();
    static const ThemeFont& bodyFont();
    static const ThemeFont& keycapFont();
    static const ThemeFont& panelTitleFont();
    static const ThemeFont& searchFont();
    static const ThemeFont& countFont();
    static const ThemeFont& detailMetaFont();
    static const ThemeFont& detailKindFont();
    static const ThemeFont& rowTitleFont();
    static const ThemeFont& quoteFont();
    static const ThemeFont& readingFont();
    static const ThemeFont& codeFont();
    static const ThemeFont& codeSmallFont();
    static const ThemeFont& monoFont();
    static const ThemeFont& linkTitleFont();
    static const ThemeFont& tagFont();
    static const ThemeFont& buttonFont();
    static const ThemeFont& listMetaFont();
    static const ThemeFont& headlineFont();
    static const ThemeFont& paneTitleFont();
    static const ThemeFont& paneSubtitleFont();
    static const ThemeFont& sectionFont();
    static const ThemeFont& rowLabelFont();
    static const ThemeFont& rowDetailFont();

    // Window and panel sizes.
    static constexpr Size historyPanelSize { 760, 480 };
    static constexpr double historyListWidth = 320;
    static constexpr Size commentsPanelSize { 380, 460 };
    static constexpr double sessionBarHeight = 40;
    static constexpr double hudWidth = 360;
    static constexpr double popoverWidth = 340;
    static constexpr Size settingsWindowSize { 900, 660 };
    static constexpr double settingsSidebarWidth = 216;

    // Images: the logo ("PlimLogo") and the one-colour mark of the menu-bar icon ("PlimMark"),
    // drawn once at 256 by 256 pixels.
    static const QImage& logoImage();
    static const QImage& markImage();
};

} // namespace plim
