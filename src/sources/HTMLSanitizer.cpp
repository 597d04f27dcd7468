#include "sources/HTMLSanitizer.h"

#include <QByteArray>
#include <QStringView>

#include <utility>
#include <vector>

namespace plim {

namespace {

using namespace Qt::StringLiterals;

// Spans [begin, end) of the text to remove, left to right and apart.
using Spans = std::vector<std::pair<qsizetype, qsizetype>>;

// Rounds a fragment may take before it counts as built to defeat the filter. Real markup settles
// in the first round (the second only confirms it); every further round undoes one more layer of
// nesting made on purpose, and letting those run on would make the work grow with the square of
// the fragment's length.
constexpr int maxRounds = 8;

char16_t asciiLower(QChar c)
{
    const char16_t unit = c.unicode();
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

bool isAsciiLetter(QChar c)
{
    const char16_t lower = asciiLower(c);
    return lower >= u'a' && lower <= u'z';
}

// What ends a tag name: anything that is not part of a word.
bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.category() == QChar::Mark_NonSpacing
        || c.category() == QChar::Punctuation_Connector;
}

// Browsers read "/" between attributes as they read whitespace: <svg/onload=…> runs its handler.
bool isAttributeSeparator(QChar c)
{
    return c.isSpace() || c == u'/';
}

// `word` (lower-case ASCII) at `at`, in any case.
bool hasWordAt(QStringView text, qsizetype at, QLatin1StringView word)
{
    if (at < 0 || text.size() - at < word.size()) {
        return false;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (asciiLower(text[at + i]) != char16_t(word[i].unicode())) {
            return false;
        }
    }
    return true;
}

bool hasTagNameAt(QStringView text, qsizetype at, QLatin1StringView name)
{
    if (!hasWordAt(text, at, name)) {
        return false;
    }
    const qsizetype end = at + name.size();
    return end == text.size() || !isWordCharacter(text[end]);
}

qsizetype skipSpaces(QStringView text, qsizetype at)
{
    while (at < text.size() && text[at].isSpace()) {
        ++at;
    }
    return at;
}

// The next "<name" with the tag name ending there, from `from`; -1 when none.
qsizetype findOpening(QStringView text, qsizetype from, QLatin1StringView name)
{
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (hasTagNameAt(text, at + 1, name)) {
            return at;
        }
    }
    return -1;
}

// Just past the next "</name>" (spaces allowed before ">") from `from`; -1 when none.
qsizetype findClosingEnd(QStringView text, qsizetype from, QLatin1StringView name)
{
    for (qsizetype at = text.indexOf(u'<', from); at >= 0; at = text.indexOf(u'<', at + 1)) {
        if (at + 1 < text.size() && text[at + 1] == u'/' && hasWordAt(text, at + 2, name)) {
            const qsizetype end = skipSpaces(text, at + 2 + name.size());
            if (end < text.size() && text[end] == u'>') {
                return end + 1;
            }
        }
    }
    return -1;
}

// Whole elements "<name …>…</name>", each the shortest span from an opening tag to the next
// closing one. Once an opening finds no ">" or no closing tag after it, none further on can.
Spans elements(QStringView text, QLatin1StringView name)
{
    Spans spans;
    for (qsizetype at = 0;;) {
        const qsizetype open = findOpening(text, at, name);
        if (open < 0) {
            break;
        }
        const qsizetype tagEnd = text.indexOf(u'>', open + 1 + name.size());
        if (tagEnd < 0) {
            break;
        }
        const qsizetype end = findClosingEnd(text, tagEnd + 1, name);
        if (end < 0) {
            break;
        }
        spans.emplace_back(open, end);
        at = end;
    }
    return spans;
}

// Script and style tags left over, self-closing or without their closing tag.
Spans leftoverTags(QStringView text)
{
    Spans spans;
    for (qsizetype at = text.indexOf(u'<'); at >= 0;) {
        if (!hasTagNameAt(text, at + 1, "script"_L1) && !hasTagNameAt(text, at + 1, "style"_L1)) {
            at = text.indexOf(u'<', at + 1);
            continue;
        }
        const qsizetype tagEnd = text.indexOf(u'>', at + 1);
        if (tagEnd < 0) {
            break;
        }
        spans.emplace_back(at, tagEnd + 1);
        at = text.indexOf(u'<', tagEnd + 1);
    }
    return spans;
}

enum class Attribute { eventHandler, value };

// The next `quote` at or after `from`. Searches only move forward within a pass, so the last
// answer is reused while it lies ahead: a value whose quote never closes costs one scan in all,
// not one per attribute.
struct QuoteSearch {
    qsizetype from = -1;
    qsizetype found = -1;
};

qsizetype nextQuote(QStringView text, QChar quote, qsizetype from, QuoteSearch& last)
{
    if (last.from >= 0 && last.from <= from && (last.found < 0 || last.found >= from)) {
        return last.found;
    }
    last = { from, text.indexOf(quote, from) };
    return last.found;
}

// Just past the attribute (with its value in double quotes, single quotes or unquoted) whose
// name starts at `at`; -1 when no such attribute starts there.
qsizetype attributeEnd(
    QStringView text, qsizetype at, Attribute which, QuoteSearch& doubleQuote, QuoteSearch& singleQuote)
{
    qsizetype i = at;
    if (which == Attribute::eventHandler) {
        if (!hasWordAt(text, i, "on"_L1)) {
            return -1;
        }
        i += 2;
        const qsizetype nameStart = i;
        while (i < text.size() && isAsciiLetter(text[i])) {
            ++i;
        }
        if (i == nameStart) {
            return -1;
        }
    } else {
        if (!hasWordAt(text, i, "value"_L1)) {
            return -1;
        }
        i += 5;
    }
    i = skipSpaces(text, i);
    if (i >= text.size() || text[i] != u'=') {
        return -1;
    }
    i = skipSpaces(text, i + 1);
    if (i >= text.size()) {
        return -1;
    }
    if (text[i] == u'"' || text[i] == u'\'') {
        const qsizetype closing
            = nextQuote(text, text[i], i + 1, text[i] == u'"' ? doubleQuote : singleQuote);
        if (closing >= 0) {
            return closing + 1;
        }
        // A quote that never closes starts an unquoted value.
    }
    const qsizetype valueStart = i;
    while (i < text.size() && !text[i].isSpace() && text[i] != u'>') {
        ++i;
    }
    return i > valueStart ? i : -1;
}

// Attributes with whatever separates them from what stands before: a run of whitespace and "/",
// or nothing at all right after a quoted value, as browsers read <a href="x"onclick="…">.
Spans attributes(QStringView text, Attribute which)
{
    Spans spans;
    QuoteSearch doubleQuote;
    QuoteSearch singleQuote;
    qsizetype at = 0;
    while (at < text.size()) {
        if (isAttributeSeparator(text[at])) {
            qsizetype nameStart = at;
            while (nameStart < text.size() && isAttributeSeparator(text[nameStart])) {
                ++nameStart;
            }
            const qsizetype end = attributeEnd(text, nameStart, which, doubleQuote, singleQuote);
            if (end >= 0) {
                spans.emplace_back(at, end);
                at = end;
            } else {
                at = nameStart;
            }
            continue;
        }
        if (at > 0 && (text[at - 1] == u'"' || text[at - 1] == u'\'')) {
            const qsizetype end = attributeEnd(text, at, which, doubleQuote, singleQuote);
            if (end >= 0) {
                spans.emplace_back(at, end);
                at = end;
                continue;
            }
        }
        ++at;
    }
    return spans;
}

// "javascript:" in any case, wherever it stands.
Spans schemes(QStringView text)
{
    constexpr QLatin1StringView scheme = "javascript:"_L1;
    Spans spans;
    for (qsizetype at = 0; at + scheme.size() <= text.size();) {
        if (hasWordAt(text, at, scheme)) {
            spans.emplace_back(at, at + scheme.size());
            at += scheme.size();
        } else {
            ++at;
        }
    }
    return spans;
}

// Applies one removal to the whole text; true when it removed anything.
bool removeSpans(QString& text, const Spans& spans)
{
    if (spans.empty()) {
        return false;
    }
    QString kept;
    kept.reserve(text.size());
    qsizetype from = 0;
    for (const auto& [begin, end] : spans) {
        kept.append(QStringView(text).sliced(from, begin - from));
        from = end;
    }
    kept.append(QStringView(text).sliced(from));
    text = std::move(kept);
    return true;
}

// One round: the six removals in order, each over the whole current text.
bool removeActiveContentOnce(QString& text)
{
    bool changed = removeSpans(text, elements(text, "script"_L1));
    changed |= removeSpans(text, elements(text, "style"_L1));
    changed |= removeSpans(text, leftoverTags(text));
    changed |= removeSpans(text, attributes(text, Attribute::eventHandler));
    changed |= removeSpans(text, attributes(text, Attribute::value));
    changed |= removeSpans(text, schemes(text));
    return changed;
}

// The length of the longest prefix of `bytes` (well-formed UTF-8) that is at most `limit` bytes
// and ends on a character boundary.
qsizetype boundaryPrefixLength(const QByteArray& bytes, qsizetype limit)
{
    qsizetype start = limit;
    // Step back over continuation bytes to the lead byte of the sequence the cut falls in.
    while (start > 0 && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

} // namespace

QString HTMLSanitizer::sanitize(const QString& html, std::int64_t maxBytes)
{
    QString text = html;
    bool settled = false;
    for (int round = 0; round < maxRounds && !settled; ++round) {
        settled = !removeActiveContentOnce(text);
    }
    if (!settled) {
        // Still rebuilding active content from what each round left: nothing of it is kept.
        return QString();
    }

    const QByteArray bytes = text.toUtf8();
    const std::int64_t limit = maxBytes < 0 ? 0 : maxBytes;
    if (bytes.size() <= limit) {
        return text;
    }
    // limit < bytes.size() here, so bytes[limit] is the first byte left out.
    const qsizetype kept = boundaryPrefixLength(bytes, static_cast<qsizetype>(limit));
    return QString::fromUtf8(bytes.first(kept)) + QChar(0x2026);
}

} // namespace plim
