/*
 * Holds the small rules the text readers share: which glyphs and roles belong to fixed sets, which
 * rectangles can be measured with, how long a line is without its break, and how a text is
 * shortened for quoting. The sets are built on first use and handed out by reference.
 */
#include "capture/elements/TextRangeTarget.h"

#include "capture/elements/TextRangeTargetAim.h"
#include "model/TextHelpers.h"

#include <cmath>

namespace plim::TextRangeTarget {

namespace {

// A text of 36 graphemes is quoted whole; from 37 on it is cut.
constexpr qsizetype shortestCutExcerpt = 37;
constexpr qsizetype excerptLength = 36;

QSet<char16_t> unitsOf(const QString& characters)
{
    QSet<char16_t> units;
    for (const QChar unit : characters) {
        units.insert(unit.unicode());
    }
    return units;
}

} // namespace

const QSet<char16_t>& narrowGlyphs()
{
    static const QSet<char16_t> glyphs = unitsOf(QStringLiteral("iljtf.,;:'!|()"));
    return glyphs;
}

const QSet<char16_t>& wideGlyphs()
{
    static const QSet<char16_t> glyphs = unitsOf(QStringLiteral("mwMW@"));
    return glyphs;
}

const QSet<QString>& textRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXTextArea"), QStringLiteral("AXTextField"),
        QStringLiteral("AXComboBox"), QStringLiteral("AXStaticText") };
    return roles;
}

bool isUsableRect(const Rect& rect)
{
    // Zero width passes but zero height does not; NaN and infinity fail in any of the four
    // numbers.
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width)
        && std::isfinite(rect.size.height) && rect.size.width >= 0 && rect.size.height > 0;
}

bool isUsableRect(const std::optional<Rect>& rect)
{
    return rect && isUsableRect(*rect);
}

qsizetype lengthWithoutBreaks(const QString& line)
{
    qsizetype length = line.size();
    while (length > 0 && (line.at(length - 1) == u'\n' || line.at(length - 1) == u'\r')) {
        --length;
    }
    // "ab\r\n" gives 2, but a lone "\n" gives 1, so that a blank line still has a character to
    // measure.
    return length > 0 ? length : line.size();
}

bool Aim::isBlank() const
{
    return !trimmedOrNil(text).has_value();
}

std::optional<QString> quotedExcerpt(const QString& text)
{
    const QString joined = collapsingWhitespace(text);
    if (joined.isEmpty()) {
        return std::nullopt;
    }
    if (graphemeCount(joined) < shortestCutExcerpt) {
        return QStringLiteral("\u201C") + joined + QStringLiteral("\u201D");
    }
    const qsizetype cut = graphemePrefixLength(joined, excerptLength);
    QString taken = joined.left(cut);
    // A space right after the cut means the last word is complete and stays. Otherwise the broken
    // word goes, unless it is the only one, which is then cut inside.
    if (joined.at(cut) != u' ') {
        const qsizetype blank = taken.lastIndexOf(u' ');
        if (blank >= 0) {
            taken.truncate(blank);
        }
    }
    return QStringLiteral("\u201C") + taken + QStringLiteral("\u2026\u201D");
}

} // namespace plim::TextRangeTarget
