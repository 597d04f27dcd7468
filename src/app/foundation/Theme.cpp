/*
 * Holds the values behind the theme's colours and fonts. Each PLIM_THEME_TOKEN line defines one
 * accessor of Theme around its own static object, and callers get a reference to that same object
 * on every call. The accessors written out by hand have no value of their own and return another
 * token's object, so a change to that token reaches them too. A new token needs its declaration in
 * the class as well as a line here.
 */
#include "app/foundation/Theme.h"

namespace plim {

namespace {

// The order is light, then dark; swapping them still compiles, since both are plain integers.
constexpr ThemeColor pair(std::uint32_t light, std::uint32_t dark)
{
    return ThemeColor { Rgba::hex(light), Rgba::hex(dark) };
}

// Here each colour is followed by its alpha: accentSoft is 0x4863EB at 0.12 in light and 0x8FA2FF
// at 0.2 in dark. The number of arguments, two or four, picks the overload.
constexpr ThemeColor pair(std::uint32_t light, double lightAlpha, std::uint32_t dark, double darkAlpha)
{
    return ThemeColor { Rgba::hex(light, lightAlpha), Rgba::hex(dark, darkAlpha) };
}

} // namespace

// Function-local statics: made once, on first use, safely under concurrent first reads.
#define PLIM_THEME_TOKEN(Type, name, ...)                                                                    \
    const Type& Theme::name()                                                                                \
    {                                                                                                        \
        static const Type token = __VA_ARGS__;                                                               \
        return token;                                                                                        \
    }

// accentNSColor and accent are two objects with equal values, so a new accent colour has to be
// entered on both lines, and in accentSoft, which repeats the hex values with alphas.
PLIM_THEME_TOKEN(ThemeColor, accentNSColor, pair(0x4863EB, 0x8FA2FF))
PLIM_THEME_TOKEN(ThemeColor, accent, pair(0x4863EB, 0x8FA2FF))
PLIM_THEME_TOKEN(ThemeColor, onAccent, pair(0xFFFFFF, 0x10173B))
PLIM_THEME_TOKEN(ThemeColor, accentSoft, pair(0x4863EB, 0.12, 0x8FA2FF, 0.2))
PLIM_THEME_TOKEN(ThemeColor, panelFill, pair(0xF3EFE8, 0x1E1C19))
PLIM_THEME_TOKEN(ThemeColor, card, pair(0xFFFDF9, 0x2A2723))
PLIM_THEME_TOKEN(ThemeColor, well, pair(0xF7F3EC, 0x33302B))
PLIM_THEME_TOKEN(ThemeColor, ink, pair(0x1D1B17, 0xF3EEE5))
PLIM_THEME_TOKEN(ThemeColor, inkSecondary, pair(0x7A7468, 0xA59E91))
PLIM_THEME_TOKEN(ThemeColor, inkTertiary, pair(0xB1AA9D, 0x6B655B))
PLIM_THEME_TOKEN(ThemeColor, line, pair(0x46371E, 0.12, 0xFFEBC8, 0.1))
PLIM_THEME_TOKEN(ThemeColor, lineFaint, pair(0x46371E, 0.07, 0xFFEBC8, 0.07))
PLIM_THEME_TOKEN(ThemeColor, fillSubtle, pair(0x46371E, 0.08, 0xFFEBC8, 0.1))
PLIM_THEME_TOKEN(ThemeColor, paper, pair(0xFBFAF7, 0x1F1D1A))
PLIM_THEME_TOKEN(ThemeColor, paperShade, pair(0xF2EFE9, 0x272420))
PLIM_THEME_TOKEN(ThemeColor, backdrop, pair(0xEFE9DF, 0x151412))
PLIM_THEME_TOKEN(ThemeColor, glowPeach, pair(0xFFD9C2, 0x4A2716))
PLIM_THEME_TOKEN(ThemeColor, glowBlue, pair(0xD6DDFB, 0x1A2346))
PLIM_THEME_TOKEN(ThemeColor, glowRose, pair(0xF4D6E4, 0x3D1F2E))
PLIM_THEME_TOKEN(ThemeColor, shadow, pair(0x3C2814, 0.1, 0x000000, 0.3))
PLIM_THEME_TOKEN(ThemeColor, shadowStrong, pair(0x3C2814, 0.2, 0x000000, 0.45))
PLIM_THEME_TOKEN(ThemeColor, danger, ThemeColor::fixed(Rgba::hex(0xD93B3B)))
PLIM_THEME_TOKEN(ThemeColor, ok, ThemeColor::fixed(Rgba::hex(0x2F9E5A)))
PLIM_THEME_TOKEN(ThemeColor, warning, ThemeColor::fixed(Rgba::hex(0xD98A0B)))

const ThemeColor& Theme::keycapFill()
{
    // The same object that faintFill returns: a new alpha in fillSubtle changes the key caps and
    // the faint fills together.
    return fillSubtle();
}

const ThemeColor& Theme::keycapText()
{
    return inkSecondary();
}

const ThemeColor& Theme::hoverFill()
{
    // Adjusting lineFaint for thin lines also alters the hover fill.
    return lineFaint();
}

const ThemeColor& Theme::faintFill()
{
    return fillSubtle();
}

using Weight = ThemeFont::Weight;
using Design = ThemeFont::Design;

// Braces do not protect commas in a macro call, so the preprocessor splits each initialiser into
// three arguments, and __VA_ARGS__ puts them back together. The colour lines pass a single
// argument because parentheses do protect commas. These lines use the Weight and Design aliases
// above and must stay below them.
PLIM_THEME_TOKEN(ThemeFont, commentMetaFont, { 11, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, bodyFont, { 13, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, keycapFont, { 10.5, Weight::semibold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, panelTitleFont, { 13, Weight::semibold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, searchFont, { 16, Weight::medium, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, countFont, { 11, Weight::semibold, Design::monospaced })
PLIM_THEME_TOKEN(ThemeFont, detailMetaFont, { 11.5, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, detailKindFont, { 11.5, Weight::semibold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, rowTitleFont, { 12.5, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, quoteFont, { 15, Weight::regular, Design::serif })
PLIM_THEME_TOKEN(ThemeFont, readingFont, { 14.5, Weight::regular, Design::serif })
PLIM_THEME_TOKEN(ThemeFont, codeFont, { 12, Weight::regular, Design::monospaced })
PLIM_THEME_TOKEN(ThemeFont, codeSmallFont, { 11, Weight::regular, Design::monospaced })
PLIM_THEME_TOKEN(ThemeFont, monoFont, { 11.5, Weight::regular, Design::monospaced })
PLIM_THEME_TOKEN(ThemeFont, linkTitleFont, { 17, Weight::semibold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, tagFont, { 9.5, Weight::bold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, buttonFont, { 12, Weight::medium, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, listMetaFont, { 11.5, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, headlineFont, { 16, Weight::semibold, Design::serif })
PLIM_THEME_TOKEN(ThemeFont, paneTitleFont, { 26, Weight::semibold, Design::serif })
PLIM_THEME_TOKEN(ThemeFont, paneSubtitleFont, { 13, Weight::regular, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, sectionFont, { 11, Weight::semibold, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, rowLabelFont, { 13, Weight::medium, Design::standard })
PLIM_THEME_TOKEN(ThemeFont, rowDetailFont, { 11.5, Weight::regular, Design::standard })

#undef PLIM_THEME_TOKEN

} // namespace plim
