/*
 * Turns the indented text of a desktop description into drafts of applications and elements.
 * splitLines drops blank and // lines and cuts the rest into tokens, a line parser makes one draft
 * from a line, and readChildren nests the drafts by indent. One index runs through the lines and
 * is passed by reference, so a caller goes on at the first line a subtree did not take. Names and
 * references are copied without being resolved, and the first problem ends the parse with a
 * SimDescriptionError.
 */
#include "platform/sim/SimDesktopDescription.h"

#include "platform/sim/SimDescriptionError.h"

#include <QStringList>

#include <cmath>
#include <optional>

namespace plim::sim {

namespace {

// One item of a line. The value of a pair keeps its quotes and brackets, because parseValue tells
// the text "12" from the number 12 by them.
struct Token {
    QString key; // empty for a #name or a flag
    QString value; // raw value text, or the name / flag word
    enum class Kind { name, flag, pair } kind = Kind::flag;
};

[[noreturn]] void fail(int line, const QString& message)
{
    throw SimDescriptionError(QStringLiteral("desktop description, line %1: %2").arg(line).arg(message));
}

// Reads one value's raw text starting at `i`: a quoted string, a bracketed list, or a run up to
// white space (parentheses and quotes inside a run are kept whole).
QString readValueText(const QString& line, qsizetype& i, int lineNumber)
{
    const qsizetype start = i;
    // Parentheses and square brackets share one depth, so in [pt(1, 2) "a b"] it goes 1, 2, 1, 0
    // and no inner space ends the value.
    int depth = 0;
    bool quoted = false;
    for (; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'\\') {
                ++i;
            } else if (c == u'"') {
                quoted = false;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if (c == u')' || c == u']') {
            --depth;
        } else if (c.isSpace() && depth <= 0) {
            break;
        }
    }
    if (quoted || depth != 0) {
        fail(lineNumber, QStringLiteral("unbalanced quote or bracket"));
    }
    return line.mid(start, i - start);
}

// Sorts items by their first character and by whether a word runs into an equals sign. AXButton
// #ok title="Save as" hidden gives the flag AXButton, the name ok, the pair title with its quoted
// value, and the flag hidden.
std::vector<Token> tokenize(const QString& line, int lineNumber)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line[i].isSpace()) {
            ++i;
            continue;
        }
        Token token;
        if (line[i] == u'#') {
            const qsizetype start = ++i;
            while (i < line.size() && !line[i].isSpace()) {
                ++i;
            }
            token.kind = Token::Kind::name;
            token.value = line.mid(start, i - start);
            if (token.value.isEmpty()) {
                fail(lineNumber, QStringLiteral("empty #name"));
            }
        } else {
            const qsizetype start = i;
            while (i < line.size() && !line[i].isSpace() && line[i] != u'=') {
                ++i;
            }
            const QString word = line.mid(start, i - start);
            if (i < line.size() && line[i] == u'=') {
                ++i;
                token.kind = Token::Kind::pair;
                token.key = word;
                token.value = readValueText(line, i, lineNumber);
            } else {
                token.kind = Token::Kind::flag;
                token.value = word;
            }
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

// Strips the outer quotes and resolves escapes: \n and \t become a line feed and a tab, and
// another escaped character stands for itself.
QString unquote(const QString& text, int lineNumber)
{
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) {
        fail(lineNumber, QStringLiteral("expected a quoted text: %1").arg(text));
    }
    QString out;
    for (qsizetype i = 1; i + 1 < text.size(); ++i) {
        QChar c = text[i];
        // The bound keeps the closing quote from being taken as the escaped character: in a text
        // of just quote, backslash, quote, 1 + 2 < 3 fails and the backslash is kept.
        if (c == u'\\' && i + 2 < text.size()) {
            const QChar next = text[++i];
            c = next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        }
        out.append(c);
    }
    return out;
}

double number(const QString& text, int lineNumber)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok); // QString::toDouble is locale-free
    if (!ok) {
        fail(lineNumber, QStringLiteral("expected a number: %1").arg(text));
    }
    return value;
}

std::vector<double> numbers(const QString& text, qsizetype count, int lineNumber)
{
    // Empty parts are kept, so 1,,2 counts as three and its empty part then fails in number().
    const QStringList parts = text.split(u',');
    if (parts.size() != count) {
        fail(lineNumber, QStringLiteral("expected %1 numbers: %2").arg(count).arg(text));
    }
    std::vector<double> out;
    for (const QString& part : parts) {
        out.push_back(number(part, lineNumber));
    }
    return out;
}

// The text between "name(" and the closing parenthesis, when `text` has that form.
std::optional<QString> call(const QString& text, QStringView name)
{
    // The size test comes first to keep the index in range. For pt(3,4) the size is 7, and mid(3,
    // 3) gives 3,4.
    if (text.startsWith(name) && text.size() > name.size() + 1 && text[name.size()] == u'('
        && text.endsWith(u')')) {
        return text.mid(name.size() + 1, text.size() - name.size() - 2);
    }
    return std::nullopt;
}

SimValueDraft plain(AXValue value)
{
    SimValueDraft draft;
    draft.value = std::move(value);
    return draft;
}

std::optional<QUrl> address(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// Tells the kind of a value from its raw text, and the order of the tests matters. Quoted text
// goes first so that a comma inside it means nothing, the named forms go before the comma test
// because pt(1,2) has a comma too, and what is left has to be a number.
SimValueDraft parseValue(const QString& text, int lineNumber)
{
    if (text.startsWith(u'"')) {
        return plain(AXValue::fromString(unquote(text, lineNumber)));
    }
    if (text.startsWith(u'@')) {
        SimValueDraft draft;
        draft.kind = SimValueDraft::Kind::reference;
        // Nothing here checks that such an element exists, so the name may belong to one described
        // further down.
        draft.reference = text.mid(1);
        return draft;
    }
    if (text.startsWith(u'[') && text.endsWith(u']')) {
        SimValueDraft draft;
        draft.kind = SimValueDraft::Kind::list;
        const QString inner = text.mid(1, text.size() - 2);
        qsizetype i = 0;
        // White space separates the items and a comma belongs to an item: [1,2,3,4 "a"] holds a
        // rectangle and a text, while [1, 2] fails because its first item, 1 with the comma, has
        // two parts instead of four.
        while (i < inner.size()) {
            if (inner[i].isSpace()) {
                ++i;
                continue;
            }
            draft.list.push_back(parseValue(readValueText(inner, i, lineNumber), lineNumber));
        }
        return draft;
    }
    if (text == QStringLiteral("true") || text == QStringLiteral("false")) {
        return plain(AXValue::fromBool(text == QStringLiteral("true")));
    }
    if (auto args = call(text, u"pt")) {
        const auto n = numbers(*args, 2, lineNumber);
        return plain(AXValue::fromPoint(Point { n[0], n[1] }));
    }
    if (auto args = call(text, u"size")) {
        const auto n = numbers(*args, 2, lineNumber);
        return plain(AXValue::fromSize(Size { n[0], n[1] }));
    }
    if (auto args = call(text, u"rect")) {
        const auto n = numbers(*args, 4, lineNumber);
        return plain(AXValue::fromRect(Rect(n[0], n[1], n[2], n[3])));
    }
    if (auto args = call(text, u"range")) {
        const auto n = numbers(*args, 2, lineNumber);
        return plain(AXValue::fromRange(AXRange { std::int64_t(n[0]), std::int64_t(n[1]) }));
    }
    if (auto args = call(text, u"err")) {
        return plain(AXValue::fromError(static_cast<AXError>(std::int32_t(number(*args, lineNumber)))));
    }
    if (auto args = call(text, u"url")) {
        const QString raw = unquote(*args, lineNumber);
        const std::optional<QUrl> url = address(raw);
        if (!url) {
            fail(lineNumber, QStringLiteral("not an address: %1").arg(raw));
        }
        return plain(AXValue::fromURL(*url));
    }
    // Bare numbers with commas are a rectangle, as in frame=10,20,300,40; a point or a size needs
    // its named form, and 1,2 fails for having two parts.
    if (text.contains(u',')) {
        const auto n = numbers(text, 4, lineNumber);
        return plain(AXValue::fromRect(Rect(n[0], n[1], n[2], n[3])));
    }
    return plain(AXValue::fromNumber(number(text, lineNumber)));
}

// Maps the short keys to attribute names and lets a key that starts with AX through unchanged,
// known or not. The empty result tells applyElementToken that the key is no attribute.
QString attributeForShortKey(const QString& key)
{
    if (key == QStringLiteral("title")) {
        return QStringLiteral("AXTitle");
    }
    if (key == QStringLiteral("value")) {
        return QStringLiteral("AXValue");
    }
    if (key == QStringLiteral("desc")) {
        return QStringLiteral("AXDescription");
    }
    if (key == QStringLiteral("help")) {
        return QStringLiteral("AXHelp");
    }
    if (key == QStringLiteral("ident")) {
        return QStringLiteral("AXIdentifier");
    }
    if (key.startsWith(QStringLiteral("AX"))) {
        return key;
    }
    return {};
}

// Applies one token to an element; false when the token is not an element token.
bool applyElementToken(SimElementDraft& element, const Token& token, int lineNumber)
{
    switch (token.kind) {
    case Token::Kind::name:
        element.name = token.value;
        return true;
    case Token::Kind::flag:
        if (token.value == QStringLiteral("hidden")) {
            // Attributes are appended in the order written, and one given twice is there twice.
            element.attributes.emplace_back(QStringLiteral("AXHidden"), plain(AXValue::fromBool(true)));
        } else if (token.value == QStringLiteral("selected")) {
            element.attributes.emplace_back(QStringLiteral("AXSelected"), plain(AXValue::fromBool(true)));
        } else if (token.value == QStringLiteral("opaque")) {
            element.opaque = true;
        } else if (token.value == QStringLiteral("proportional")) {
            element.proportional = true;
        } else {
            return false;
        }
        return true;
    case Token::Kind::pair:
        break;
    }
    const QString& key = token.key;
    if (key == QStringLiteral("frame")) {
        // The key stands for two attributes: 10,20,300,40 stores AXPosition 10,20 and AXSize 300
        // by 40. The rect(...) form gives the same, since both pass through parseValue.
        const SimValueDraft frame = parseValue(token.value, lineNumber);
        const std::optional<Rect> rect = frame.value ? frame.value->asRect() : std::nullopt;
        if (!rect) {
            fail(lineNumber, QStringLiteral("frame needs x,y,w,h"));
        }
        element.attributes.emplace_back(
            QStringLiteral("AXPosition"), plain(AXValue::fromPoint(rect->origin)));
        element.attributes.emplace_back(QStringLiteral("AXSize"), plain(AXValue::fromSize(rect->size)));
    } else if (key == QStringLiteral("url")) {
        // Quoted text would become a string in parseValue, so this key builds the URL value
        // itself; for other attributes the url("...") form does that.
        const QString raw = unquote(token.value, lineNumber);
        const std::optional<QUrl> url = address(raw);
        if (!url) {
            fail(lineNumber, QStringLiteral("not an address: %1").arg(raw));
        }
        element.attributes.emplace_back(QStringLiteral("AXURL"), plain(AXValue::fromURL(*url)));
    } else if (key == QStringLiteral("batchfail")) {
        // The names are taken as written, so title does not stand for AXTitle here. White space
        // ends the value, so a name after a comma and a space becomes a flag of its own and fails
        // as unknown.
        for (const QString& name : token.value.split(u',', Qt::SkipEmptyParts)) {
            element.batchFailures.insert(name);
        }
    } else if (key == QStringLiteral("refuse")) {
        for (const QString& name : token.value.split(u',', Qt::SkipEmptyParts)) {
            element.writeErrors[name] = AXError::attributeUnsupported;
        }
    } else if (key == QStringLiteral("unsupported")) {
        for (const QString& name : token.value.split(u',', Qt::SkipEmptyParts)) {
            element.unsupportedParameterized.insert(name);
        }
    } else if (key == QStringLiteral("wrap")) {
        element.wrapColumns = int(numbers(token.value, 1, lineNumber)[0]);
    } else if (key == QStringLiteral("gap")) {
        element.paragraphGap = numbers(token.value, 1, lineNumber)[0];
    } else if (key == QStringLiteral("glyph")) {
        const auto n = numbers(token.value, 2, lineNumber);
        element.glyph = Size { n[0], n[1] };
    } else if (const QString attribute = attributeForShortKey(key); !attribute.isEmpty()) {
        element.attributes.emplace_back(attribute, parseValue(token.value, lineNumber));
    } else {
        return false;
    }
    return true;
}

// Reads the role from the first word and the rest as items. AXWindow:AXDialog sets role and
// subrole, and a dash leaves its side unset, so -:AXDialog gives a subrole alone. The tokens must
// not be empty, which splitLines ensures by dropping blank lines.
SimElementDraft parseElementLine(const std::vector<Token>& tokens, int lineNumber)
{
    SimElementDraft element;
    element.line = lineNumber;
    const Token& head = tokens.front();
    if (head.kind != Token::Kind::flag) {
        fail(lineNumber, QStringLiteral("an element line starts with its role"));
    }
    const QStringList roles = head.value.split(u':');
    if (roles.size() > 2) {
        fail(lineNumber, QStringLiteral("role:subrole expected: %1").arg(head.value));
    }
    if (roles[0] != QStringLiteral("-")) {
        element.role = roles[0];
    }
    if (roles.size() == 2 && roles[1] != QStringLiteral("-")) {
        element.subrole = roles[1];
    }
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        if (!applyElementToken(element, tokens[i], lineNumber)) {
            fail(lineNumber,
                QStringLiteral("unknown item: %1")
                    .arg(tokens[i].key.isEmpty() ? tokens[i].value : tokens[i].key));
        }
    }
    return element;
}

// Reads the process items itself and hands the others to applyElementToken, so an application line
// also takes attributes and a #name for its element. The first token is the word app, which the
// caller has checked.
SimAppDraft parseAppLine(const std::vector<Token>& tokens, int lineNumber)
{
    SimAppDraft app;
    app.element.role = QStringLiteral("AXApplication");
    app.element.line = lineNumber;
    // Kept apart from the pid because 0 is the draft's default: pid=0 counts as given, while a
    // line without pid fails.
    bool hasPid = false;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Token::Kind::pair && token.key == QStringLiteral("pid")) {
            app.pid = ProcessId(number(token.value, lineNumber));
            hasPid = true;
        } else if (token.kind == Token::Kind::pair && token.key == QStringLiteral("name")) {
            app.name = unquote(token.value, lineNumber);
            app.element.attributes.emplace_back(
                QStringLiteral("AXTitle"), plain(AXValue::fromString(*app.name)));
        } else if (token.kind == Token::Kind::pair && token.key == QStringLiteral("bundle")) {
            app.bundleIdentifier = unquote(token.value, lineNumber);
        } else if (token.kind == Token::Kind::pair && token.key == QStringLiteral("path")) {
            app.bundlePath = unquote(token.value, lineNumber);
        } else if (token.kind == Token::Kind::pair && token.key == QStringLiteral("launched")) {
            app.launchDate = Date { number(token.value, lineNumber) };
        } else if (token.kind == Token::Kind::pair && token.key == QStringLiteral("delay")) {
            app.callCost = number(token.value, lineNumber);
        } else if (token.kind == Token::Kind::flag && token.value == QStringLiteral("hung")) {
            app.hung = true;
        } else if (!applyElementToken(app.element, token, lineNumber)) {
            fail(lineNumber,
                QStringLiteral("unknown item: %1").arg(token.key.isEmpty() ? token.value : token.key));
        }
    }
    if (!hasPid) {
        fail(lineNumber, QStringLiteral("an application needs pid="));
    }
    return app;
}

// The number counts from 1 with skipped lines included, so that error messages point into the text
// as written. The indent counts characters, so a tab weighs as much as one space.
struct Line {
    int number = 0;
    qsizetype indent = 0;
    std::vector<Token> tokens;
};

std::vector<Line> splitLines(const QString& text)
{
    std::vector<Line> lines;
    int number = 0;
    for (const QString& raw : text.split(u'\n')) {
        ++number;
        const QString trimmed = raw.trimmed();
        // A comment has to fill its line: after an item, // would become a flag and fail as
        // unknown.
        if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("//"))) {
            continue;
        }
        qsizetype indent = 0;
        // Stops inside the line, since the trimmed text is not empty and raw therefore has a
        // character that is not white space.
        while (raw[indent].isSpace()) {
            ++indent;
        }
        lines.push_back(Line { number, indent, tokenize(trimmed, number) });
    }
    return lines;
}

// Builds the subtrees of lines[i..] that are indented more than `parentIndent`.
std::vector<SimElementDraft> readChildren(
    const std::vector<Line>& lines, std::size_t& i, qsizetype parentIndent)
{
    // For a parent at indent 0 followed by lines at 2, 4, 2, the recursion for the first 2 takes
    // the 4 and stops at the second 2, which the loop then reads as the next child. Siblings need
    // not line up: 4 then 2 are both children of 0.
    std::vector<SimElementDraft> children;
    while (i < lines.size() && lines[i].indent > parentIndent) {
        const Line& line = lines[i];
        // Without this test parseElementLine would take app for a role.
        if (line.tokens.front().kind == Token::Kind::flag
            && line.tokens.front().value == QStringLiteral("app")) {
            fail(line.number, QStringLiteral("an application inside an element"));
        }
        SimElementDraft element = parseElementLine(line.tokens, line.number);
        ++i;
        element.children = readChildren(lines, i, line.indent);
        children.push_back(std::move(element));
    }
    return children;
}

} // namespace

// An application takes the deeper lines after it, so the next app must not be indented more than
// the one before, or readChildren rejects it. An empty text gives an empty list.
std::vector<SimAppDraft> SimDesktopDescription::parseApplications(const QString& text)
{
    const std::vector<Line> lines = splitLines(text);
    std::vector<SimAppDraft> apps;
    std::size_t i = 0;
    while (i < lines.size()) {
        const Line& line = lines[i];
        if (line.tokens.front().kind != Token::Kind::flag
            || line.tokens.front().value != QStringLiteral("app")) {
            fail(line.number, QStringLiteral("top-level lines are applications (app pid=...)"));
        }
        SimAppDraft app = parseAppLine(line.tokens, line.number);
        ++i;
        app.element.children = readChildren(lines, i, line.indent);
        apps.push_back(std::move(app));
    }
    return apps;
}

// Reads a row of trees: a line no deeper than the current root starts the next root. The text may
// be indented as a whole, because only differences in indent count.
std::vector<SimElementDraft> SimDesktopDescription::parseElements(const QString& text)
{
    const std::vector<Line> lines = splitLines(text);
    std::vector<SimElementDraft> elements;
    std::size_t i = 0;
    while (i < lines.size()) {
        const qsizetype indent = lines[i].indent;
        SimElementDraft element = parseElementLine(lines[i].tokens, lines[i].number);
        ++i;
        element.children = readChildren(lines, i, indent);
        elements.push_back(std::move(element));
    }
    return elements;
}

} // namespace plim::sim
