/*
 * Fits a title, an optional detail and shortcut hints into one row of fixed height, then places
 * them from left to right. `make` measures the detail and hints first and refits the title after
 * each part it drops or shortens, because the title's room is the maximum width minus everything
 * else. The placement half walks `x` through the gaps that `chromeWidth` adds up, so a change to a
 * gap has to be made in both.
 */
#include "effects/CaptionLayout.h"

#include "effects/CaptionChipStyle.h"
#include "effects/TextMeasurer.h"
#include "model/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace plim {

namespace {

using Style = CaptionChipStyle;

const QString ellipsis = QStringLiteral("…");

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && isBlank(text[start])) {
        ++start;
    }
    // `end > start` stops the scan on a text of blanks alone, which then comes out empty.
    while (end > start && isBlank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// The gap counts only between a keycap and a verb that are both there. A width of 0 means the part
// is absent.
double hintWidth(const CaptionLayout::HintWidth& hint)
{
    const double keycap = hint.keycap > 0 ? hint.keycap + (hint.verb > 0 ? Style::keycapVerbGap : 0) : 0;
    return keycap + hint.verb;
}

// Text and measured widths travel together while fitting, so dropping a hint or shortening its
// verb keeps both in step.
struct WorkingHint {
    QString key;
    QString verb;
    CaptionLayout::HintWidth width;
};

} // namespace

double CaptionLayout::measure(const QString& text, const EffectFont& font, const TextMeasurer& measurer)
{
    if (text.isEmpty()) {
        return 0;
    }
    // Rounding up keeps a frame from being narrower than its text: 40.2 becomes 41.
    return std::ceil(measurer.width(text, font));
}

double CaptionLayout::lineHeight(const EffectFont& font, const TextMeasurer& measurer)
{
    return std::ceil(measurer.lineHeight(font));
}

QString CaptionLayout::truncate(
    const QString& text, const EffectFont& font, double maxWidth, const TextMeasurer& measurer)
{
    // Negative room is normal here: `make` passes it when the chrome alone is over the maximum.
    // The negated test also catches NaN.
    if (!(maxWidth > 0)) {
        return QString();
    }
    if (measure(text, font, measurer) <= maxWidth) {
        return text;
    }
    // Binary search for the longest prefix that fits, assuming that longer prefixes are not
    // narrower. With 5 characters of which 3 fit, `mid` is 3 (fits), then 4 (does not), and `low`
    // ends at 3.
    const qsizetype count = graphemeCount(text);
    qsizetype low = 0;
    qsizetype high = count;
    while (low < high) {
        // Rounded up on purpose: with `low` 3 and `high` 4, rounding down would give 3 again and
        // `low = mid` would loop forever.
        const qsizetype mid = (low + high + 1) / 2;
        if (measure(graphemePrefix(text, mid) + ellipsis, font, measurer) <= maxWidth) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // Trimming comes after the search, so a prefix of blanks leaves just the ellipsis. A prefix of
    // 0 is not measured, so the lone ellipsis can be wider than `maxWidth`.
    if (low < count) {
        return trimmedSpacesAndTabs(graphemePrefix(text, low)) + ellipsis;
    }
    return ellipsis;
}

double CaptionLayout::chromeWidth(
    const std::optional<QString>& detail, double detailWidth, const std::vector<HintWidth>& hints)
{
    double width = 2 * Style::horizontalPadding;
    if (detail) {
        width += Style::titleDetailGap + detailWidth;
    }
    if (!hints.empty()) {
        // The divider and its two gaps are charged once, however many hints follow.
        width += Style::dividerGap + Style::dividerWidth + Style::dividerGap;
        for (std::size_t i = 0; i < hints.size(); ++i) {
            width += hintWidth(hints[i]) + (i > 0 ? Style::hintGap : 0);
        }
    }
    return width;
}

CaptionLayout CaptionLayout::make(const AimCaption& caption, double maxWidth, const TextMeasurer& measurer)
{
    std::optional<QString> detail;
    double detailWidth = 0;
    // An empty detail is treated as absent, so it costs no gap.
    if (caption.detail && !caption.detail->isEmpty()) {
        detail = caption.detail;
        detailWidth = measure(*detail, Style::detailFont, measurer);
    }

    std::vector<WorkingHint> hints;
    for (const AimShortcut& shortcut : caption.keys) {
        WorkingHint hint { shortcut.key, shortcut.title, {} };
        // A hint without a key keeps a keycap width of 0, which the later steps read as "no
        // keycap".
        if (!shortcut.key.isEmpty()) {
            hint.width.keycap = std::max(Style::keycapMinimumWidth,
                2 * Style::keycapPadding + measure(shortcut.key, Style::glyphFont, measurer));
        }
        hint.width.verb = measure(shortcut.title, Style::verbFont, measurer);
        hints.push_back(hint);
    }

    double chrome = 0;
    QString title;
    double titleWidth = 0;
    // Starts from the caption's full title each time, so a title cut short earlier can grow back
    // once another part has made room.
    const auto fitTitle = [&] {
        std::vector<HintWidth> widths;
        for (const WorkingHint& hint : hints) {
            widths.push_back(hint.width);
        }
        chrome = chromeWidth(detail, detailWidth, widths);
        const QString shortened = truncate(caption.title, Style::titleFont, maxWidth - chrome, measurer);
        // A lone ellipsis tells the reader nothing, so the title is dropped instead. With a
        // maximum of 200 and chrome of 195, the title goes but the detail and hints stay; with
        // chrome of 210, `exceeds` is true and the detail goes next.
        if (shortened == ellipsis) {
            title.clear();
            titleWidth = 0;
        } else {
            title = shortened;
            titleWidth = measure(title, Style::titleFont, measurer);
        }
    };
    const auto exceeds = [&] { return chrome + titleWidth > maxWidth; };

    fitTitle();
    if (exceeds() && detail) {
        detail.reset();
        detailWidth = 0;
        fitTitle();
    }
    // Stops at one hint, which is shortened below rather than removed.
    while (exceeds() && hints.size() >= 2) {
        hints.pop_back();
        fitTitle();
    }
    if (exceeds() && hints.size() == 1) {
        WorkingHint& hint = hints.front();
        const double keycap = hint.width.keycap > 0
            ? hint.width.keycap + (hint.width.verb > 0 ? Style::keycapVerbGap : 0)
            : 0;
        // Without positive room `truncate` returns an empty verb, its width becomes 0, and the
        // refit no longer charges the gap after the keycap.
        const double room = maxWidth - 2 * Style::horizontalPadding - keycap;
        if (hint.width.verb > room) {
            hint.verb = truncate(hint.verb, Style::verbFont, room, measurer);
            hint.width.verb = measure(hint.verb, Style::verbFont, measurer);
            fitTitle();
        }
    }

    CaptionLayout layout;
    const double middle = Style::chipHeight / 2;
    const double titleLine = lineHeight(Style::titleFont, measurer);
    layout.title = title;
    layout.titleFrame = Rect(Style::horizontalPadding, middle - titleLine / 2, titleWidth, titleLine);

    double x = Style::horizontalPadding;
    if (!title.isEmpty()) {
        // The gap after the title depends on what comes next: the detail, the divider or nothing.
        x += titleWidth + (detail ? Style::titleDetailGap : (!hints.empty() ? Style::dividerGap : 0));
    }
    if (detail) {
        const double detailLine = lineHeight(Style::detailFont, measurer);
        layout.detail = detail;
        layout.detailFrame = Rect(x, middle - detailLine / 2, detailWidth, detailLine);
        x += detailWidth + (!hints.empty() ? Style::dividerGap : 0);
    }
    if (!hints.empty()) {
        layout.dividerFrame = Rect(
            x, (Style::chipHeight - Style::dividerHeight) / 2, Style::dividerWidth, Style::dividerHeight);
        x += Style::dividerWidth + Style::dividerGap;
        const double verbLine = lineHeight(Style::verbFont, measurer);
        for (std::size_t i = 0; i < hints.size(); ++i) {
            const WorkingHint& hint = hints[i];
            if (i > 0) {
                x += Style::hintGap;
            }
            PlacedHint placed { hint.key, hint.verb, Rect(), Rect() };
            if (hint.width.keycap > 0) {
                placed.keyFrame = Rect(
                    x, (Style::chipHeight - Style::keycapHeight) / 2, hint.width.keycap, Style::keycapHeight);
                x += hint.width.keycap + (!hint.verb.isEmpty() ? Style::keycapVerbGap : 0);
            }
            if (hint.width.verb > 0) {
                placed.verbFrame = Rect(x, middle - verbLine / 2, hint.width.verb, verbLine);
                x += hint.width.verb;
            }
            layout.hints.push_back(placed);
        }
    }
    // The chip is at least as wide as it is tall, even with hardly any content.
    layout.size = Size { std::max(Style::chipHeight, chrome + titleWidth), Style::chipHeight };
    return layout;
}

} // namespace plim
