#pragma once

#include "effects/AimCaption.h"
#include "effects/EffectFont.h"
#include "model/Rect.h"
#include "model/Size.h"

#include <QString>

#include <optional>
#include <vector>

namespace plim {

class TextMeasurer;

// Where the parts of a caption chip go when the caption is fitted into a maximum width: pure
// arithmetic over measured text. Rectangles are in the chip's own coordinates (origin at the
// bottom left, y up); a rectangle of zero size is a part that is not drawn.
//
// Fitting gives up, in order: the end of the title (shortened with "…"), the detail, the hints
// from the last to the second, and finally the end of the first hint's verb. The room left for
// that verb does not count the divider and its gaps, so a chip with one hint left can come out
// wider than the maximum width.
struct CaptionLayout {
    struct PlacedHint {
        QString key;
        QString verb;
        Rect keyFrame;
        Rect verbFrame;

        bool operator==(const PlacedHint&) const = default;
    };

    // The measured widths of one hint: its keycap (0 when it has no key) and its verb.
    struct HintWidth {
        double keycap = 0;
        double verb = 0;

        bool operator==(const HintWidth&) const = default;
    };

    Size size;
    QString title;
    Rect titleFrame;
    std::optional<QString> detail;
    Rect detailFrame;
    Rect dividerFrame;
    std::vector<PlacedHint> hints;

    bool operator==(const CaptionLayout&) const = default;

    static CaptionLayout make(const AimCaption& caption, double maxWidth, const TextMeasurer& measurer);

    // The width of one line of text, rounded up to a whole point; 0 for the empty text.
    static double measure(const QString& text, const EffectFont& font, const TextMeasurer& measurer);

    // The font's line height (ascender plus descender depth), rounded up.
    static double lineHeight(const EffectFont& font, const TextMeasurer& measurer);

    // The text unchanged when it fits; else its longest prefix (in user-perceived characters)
    // that fits with "…" after it, with spaces and tabs at its ends removed; "…" when no prefix
    // is left; "" when there is no room at all.
    static QString truncate(
        const QString& text, const EffectFont& font, double maxWidth, const TextMeasurer& measurer);

    // The width of the chip without its title.
    static double chromeWidth(
        const std::optional<QString>& detail, double detailWidth, const std::vector<HintWidth>& hints);
};

} // namespace plim
