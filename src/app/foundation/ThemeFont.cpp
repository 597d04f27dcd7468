/*
 * Turns a font token into a QFont: the design picks the family first, then size and weight are set
 * on the result.
 */
#include "app/foundation/ThemeFont.h"

#include <QFontDatabase>

namespace plim {

QFont ThemeFont::font() const
{
    QFont font;
    switch (design) {
    case Design::standard:
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    case Design::serif:
        font = QFont(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        break;
    case Design::monospaced:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        break;
    }
    // This has to follow the design switch, whose branches replace the whole font and would
    // discard an earlier size. A size of 13 gives 9.75 points, and 9.75 × 96 / 72 is 13 pixels
    // again.
    font.setPointSizeF(size * 0.75);
    switch (weight) {
    case Weight::regular:
        font.setWeight(QFont::Normal);
        break;
    case Weight::medium:
        font.setWeight(QFont::Medium);
        break;
    case Weight::semibold:
        font.setWeight(QFont::DemiBold);
        break;
    case Weight::bold:
        font.setWeight(QFont::Bold);
        break;
    }
    return font;
}

} // namespace plim
