/*
 * Gives an app a tint that stays the same from run to run, using nothing but its identifier. A
 * missing or empty identifier gets the tertiary ink, a listed one its own colour, and any other is
 * hashed to a slot in a nine-colour palette.
 */
#include "app/foundation/Theme.h"

namespace plim {

const std::array<std::uint32_t, 9>& Theme::appTintPalette()
{
    static const std::array<std::uint32_t, 9> palette {
        0x2F7CF6,
        0x1AA1E8,
        0xE8663D,
        0x55504A,
        0x9D5CF6,
        0xE0AD00,
        0x2F9E5A,
        0xD94F8A,
        0x14A3A3,
    };
    return palette;
}

const std::map<QString, std::uint32_t>& Theme::knownAppTints()
{
    static const std::map<QString, std::uint32_t> tints {
        { QStringLiteral("com.google.Chrome"), 0x2F7CF6 },
        { QStringLiteral("com.apple.Safari"), 0x1AA1E8 },
        { QStringLiteral("com.apple.Preview"), 0xE8663D },
        { QStringLiteral("com.apple.Terminal"), 0x55504A },
        { QStringLiteral("com.apple.dt.Xcode"), 0x2B8CF0 },
        { QStringLiteral("com.apple.finder"), 0x3A9BF0 },
        { QStringLiteral("com.figma.Desktop"), 0x9D5CF6 },
        { QStringLiteral("com.apple.mail"), 0x2C8AF5 },
        { QStringLiteral("com.apple.Notes"), 0xE0AD00 },
        { QStringLiteral("app.plim.Plim"), 0x4863EB },
    };
    return tints;
}

// 32-bit FNV-1a: each byte is mixed in before the multiplication, and the unsigned product wraps
// modulo 2^32 by design.
std::uint32_t Theme::fnv1a(const QByteArray& bytes)
{
    std::uint32_t hash = 0x811C9DC5u;
    for (const char byte : bytes) {
        // Where char is signed, a byte such as 0xC3 would widen to 0xFFFFFFC3 and change the upper
        // bits of the hash; the cast prevents that.
        hash ^= std::uint8_t(byte);
        hash *= 16777619u;
    }
    return hash;
}

ThemeColor Theme::appTint(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier || bundleIdentifier->isEmpty()) {
        return inkTertiary();
    }
    const auto& known = knownAppTints();
    if (const auto found = known.find(*bundleIdentifier); found != known.end()) {
        return ThemeColor::fixed(Rgba::hex(found->second));
    }
    const auto& palette = appTintPalette();
    const std::uint32_t hash = fnv1a(bundleIdentifier->toUtf8());
    // A hash of 20 gives 20 % 9 = 2, hence 0xE8663D. Reordering or resizing the palette therefore
    // changes the tints of unlisted apps.
    return ThemeColor::fixed(Rgba::hex(palette[hash % palette.size()]));
}

} // namespace plim
