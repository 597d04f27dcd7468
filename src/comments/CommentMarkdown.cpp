/*
 * Renders comments as a Markdown task list and reads the ticks back from such a document. `render`
 * writes a heading and one item per comment through `renderComment`; `ticks` cuts a document into
 * lines and lets `parseTick` recognise the item heads. Both directions use the same set of line
 * breaks from `isLineBreak`. An item's further lines are indented, and `parseTick` wants its list
 * marker in the first column, so a comment whose text contains "- [x] #3" on a later line does not
 * tick comment 3.
 */
#include "comments/CommentMarkdown.h"

#include "model/RoleWords.h"

#include "comments/CommentJson.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <vector>

namespace plim::CommentMarkdown {

namespace {

const QString twoSpaces = QStringLiteral("  ");

// The text with apostrophes in place of double quotation marks, so it can stand in quotes.
QString quotable(QString text)
{
    return text.replace(u'"', u'\'');
}

// An empty line stays empty, without trailing spaces, while any other line is indented so that
// Markdown keeps it inside the list item.
void appendIndented(QString& out, const QString& line)
{
    if (!line.isEmpty()) {
        out += twoSpaces;
        out += line;
    }
    out += u'\n';
}

void appendDetail(QString& out, const QString& line)
{
    out += twoSpaces;
    out += line;
    out += u'\n';
}

bool isPresentAndNotEmpty(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// Splits into user-perceived characters, so a digit or bracket with a combining mark forms one
// longer piece that `isOneOf` rejects. The pieces are views into `line` and must not outlive its
// text.
std::vector<QStringView> graphemes(QStringView line)
{
    std::vector<QStringView> out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        if (end > start) {
            out.push_back(line.sliced(start, end - start));
        }
        start = end;
    }
    return out;
}

bool isOneOf(QStringView character, QStringView choices)
{
    return character.size() == 1 && choices.contains(character.front());
}

} // namespace

bool isLineBreak(QChar unit)
{
    switch (unit.unicode()) {
    case 0x000A: // LF
    case 0x000B: // VT
    case 0x000C: // FF
    case 0x000D: // CR
    case 0x0085: // NEL
    case 0x2028: // LINE SEPARATOR
    case 0x2029: // PARAGRAPH SEPARATOR
        return true;
    default:
        return false;
    }
}

// Gives at least one entry, even for empty text, and `renderComment` relies on that when it takes
// the front. "a\r\nb\n" gives "a", "b" and an empty last line.
QStringList lines(QStringView text)
{
    QStringList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLineBreak(text[i])) {
            continue;
        }
        out.append(text.sliced(start, i - start).toString());
        // CR followed by LF is one break; without this step it would add an empty line in between.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
        }
        start = i + 1;
    }
    out.append(text.sliced(start).toString());
    return out;
}

QString singleLine(QStringView text)
{
    return lines(text).join(u' ');
}

QString render(const QString& title, const QList<Comment>& comments)
{
    // Counts within the list passed in, which may already be filtered, not within a whole session.
    const auto openCount = std::count_if(comments.cbegin(), comments.cend(),
        [](const Comment& comment) { return comment.status == CommentStatus::open; });
    QString out = QStringLiteral("# Plim comments \u2014 ") + singleLine(title) + QStringLiteral(" \u00B7 ")
        + QString::number(openCount) + QStringLiteral(" open\n\n");
    out += QStringLiteral("Screenshots are image files next to this document; paths are relative to it.\n");
    for (const Comment& comment : comments) {
        out += u'\n';
        out += renderComment(comment);
    }
    return out;
}

QString renderComment(const Comment& comment)
{
    const QStringList textLines = lines(comment.text);
    QString out = QStringLiteral("- [") + (comment.status == CommentStatus::done ? u'x' : u' ')
        + QStringLiteral("] #") + QString::number(comment.number);
    // With an empty first line the head ends right after the number, without a trailing space.
    if (!textLines.front().isEmpty()) {
        out += u' ';
        out += textLines.front();
    }
    out += u'\n';
    for (qsizetype i = 1; i < textLines.size(); ++i) {
        appendIndented(out, textLines[i]);
    }

    const CommentTarget& target = comment.target;
    QString app = QStringLiteral("App: ") + singleLine(target.app);
    if (target.bundleID) {
        app += QStringLiteral(" (") + singleLine(*target.bundleID) + u')';
    }
    appendDetail(out, app);
    if (isPresentAndNotEmpty(target.windowTitle)) {
        appendDetail(out, QStringLiteral("Window: ") + singleLine(*target.windowTitle));
    }
    if (isPresentAndNotEmpty(target.document)) {
        appendDetail(out, QStringLiteral("Document: ") + singleLine(*target.document));
    }
    if (target.url) {
        // Shown only when comments.json keeps it too; the encoded form holds no line break.
        if (const std::optional<QString> url = CommentJson::urlText(*target.url)) {
            appendDetail(out, QStringLiteral("URL: ") + *url);
        }
    }
    appendDetail(out,
        (target.isRegion ? QStringLiteral("Region: ") : QStringLiteral("Element: ")) + elementText(target));
    if (isPresentAndNotEmpty(target.selector)) {
        appendDetail(out, QStringLiteral("Selector: ") + singleLine(*target.selector));
    }
    if (isPresentAndNotEmpty(target.excerpt)) {
        appendDetail(out, QStringLiteral("Shows: \"") + quotable(singleLine(*target.excerpt)) + u'"');
    }
    if (comment.image) {
        appendDetail(out, QStringLiteral("Image: ") + singleLine(*comment.image));
    }

    if (isPresentAndNotEmpty(target.context)) {
        const QStringList contextLines = lines(*target.context);
        // A Markdown fence is closed by a run of backticks at least as long as its opening, so it
        // must be longer than any run in the context: a run of 3 inside gives a fence of 4.
        const QString fence(std::max(3, longestBacktickRun(contextLines) + 1), u'`');
        appendDetail(out, fence);
        for (const QString& line : contextLines) {
            appendIndented(out, line);
        }
        appendDetail(out, fence);
    }
    return out;
}

QString elementText(const CommentTarget& target)
{
    // Read by people: in the desktop's role words, not the program's.
    const QString role = RoleWords::name(singleLine(target.role));
    if (!isPresentAndNotEmpty(target.label)) {
        return role;
    }
    return role + QStringLiteral(" \"") + quotable(singleLine(*target.label)) + u'"';
}

int longestBacktickRun(const QStringList& lines)
{
    qsizetype longest = 0;
    for (const QString& line : lines) {
        qsizetype run = 0;
        for (const QChar unit : line) {
            run = unit == u'`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    // Capped one below the largest int so that the caller can add 1 without overflow.
    return int(std::min<qsizetype>(longest, std::numeric_limits<int>::max() - 1));
}

QString renderSession(const CommentSession& session, bool includeDone)
{
    if (includeDone) {
        return render(session.title, session.comments);
    }
    QList<Comment> open;
    std::copy_if(session.comments.cbegin(), session.comments.cend(), std::back_inserter(open),
        [](const Comment& comment) { return comment.status == CommentStatus::open; });
    return render(session.title, open);
}

// Reads a line such as "- [x] #12 Fix title" as number 12, done; whatever follows the digits is
// ignored. Hand edits are tolerated: other list markers, a capital X, extra or missing spaces, and
// "[]" for open. Leading space is not.
std::optional<NumberedTick> parseTick(QStringView line)
{
    const std::vector<QStringView> characters = graphemes(line);
    const std::size_t end = characters.size();
    std::size_t i = 0;
    // Tests the end before the access, so running out of characters simply fails the next
    // requirement.
    const auto at = [&](QStringView choices) { return i < end && isOneOf(characters[i], choices); };
    const auto skip = [&](QStringView choices) {
        while (at(choices)) {
            ++i;
        }
    };

    if (!at(u"-*+")) {
        return std::nullopt;
    }
    ++i;
    skip(u" \t");
    if (!at(u"[")) {
        return std::nullopt;
    }
    ++i;
    skip(u" ");
    Tick tick = Tick::open;
    if (at(u"xX")) {
        tick = Tick::done;
        ++i;
        skip(u" ");
    }
    if (!at(u"]")) {
        return std::nullopt;
    }
    ++i;
    skip(u" \t");
    if (!at(u"#")) {
        return std::nullopt;
    }
    ++i;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    std::int64_t number = 0;
    std::size_t digits = 0;
    for (; at(u"0123456789"); ++i, ++digits) {
        const int digit = characters[i].front().unicode() - u'0';
        // Checks before multiplying, since signed overflow is undefined. The largest value ends in
        // 807: with the same leading digits a final 7 still passes, while a final 8 lowers the
        // limit by one and is refused.
        if (number > (largest - digit) / 10) {
            return std::nullopt;
        }
        number = number * 10 + digit;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    return NumberedTick { number, tick };
}

Ticks ticks(QStringView document)
{
    Ticks out;
    qsizetype start = 0;
    // The last line counts too: an editor or an agent may well save it without a line break.
    for (qsizetype i = 0; i <= document.size(); ++i) {
        // At `i == size` there is no character to test, so the short-circuit lets the end of the
        // document act as a line break.
        if (i < document.size() && !isLineBreak(document[i])) {
            continue;
        }
        if (const std::optional<NumberedTick> tick = parseTick(document.sliced(start, i - start))) {
            // When a number occurs twice, the later line wins.
            out[tick->number] = tick->tick;
        }
        // CR LF is not joined here as in `lines`; the empty piece between them is no tick, so it
        // does no harm.
        start = i + 1;
    }
    return out;
}

} // namespace plim::CommentMarkdown
