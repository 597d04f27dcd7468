/*
 * Turns an effect's font description into a Qt font: the desktop supplies the face, the
 * description its size and weight.
 */
#include "effects/EffectFont.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

QFont::Weight qtWeight(EffectFont::Weight weight)
{
    switch (weight) {
    case EffectFont::Weight::regular:
        return QFont::Normal;
    case EffectFont::Weight::medium:
        return QFont::Medium;
    case EffectFont::Weight::semibold:
        return QFont::DemiBold;
    case EffectFont::Weight::bold:
        return QFont::Bold;
    }
    // Reached only by a value outside the enum.
    return QFont::Normal;
}

} // namespace

QFont EffectFont::toQFont() const
{
    QFont font = QFontDatabase::systemFont(
        family == Family::monospacedSystem ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    // Pixel sizes are whole numbers of at least 1 in Qt: 12.4 becomes 12, and 0 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(qtWeight(weight));
    // Effects set their text on one line and shorten it themselves.
    font.setKerning(true);
    return font;
}

} // namespace plim
