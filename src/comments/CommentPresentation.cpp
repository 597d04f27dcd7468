/*
 * Turns a comment's target and a session's counts into short display texts. sourceLine builds on
 * elementLine, which builds on roleName, so a change to how a role is worded shows in both lines.
 * A role without known words is split at its capitals, one user-perceived character at a time, so
 * that a combining mark stays with its letter.
 */
#include "comments/CommentPresentation.h"

#include "model/RoleWords.h"

#include "model/TextHelpers.h"

#include <QChar>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace plim::CommentPresentation {

namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// The Unicode Uppercase property: the uppercase letters and the few other characters listed as
// uppercase (Roman numerals, circled and squared Latin capitals).
bool isUppercase(char32_t scalar)
{
    if (QChar::isUpper(scalar)) {
        return true;
    }
    return (scalar >= 0x2160 && scalar <= 0x216F) || (scalar >= 0x24B6 && scalar <= 0x24CF)
        || (scalar >= 0x1F130 && scalar <= 0x1F149) || (scalar >= 0x1F150 && scalar <= 0x1F169)
        || (scalar >= 0x1F170 && scalar <= 0x1F189);
}

char32_t firstScalar(QStringView character)
{
    // A surrogate pair must be joined first: U+1F130 arrives as two units, and the front unit
    // alone would match none of the uppercase ranges. The caller skips empty pieces, so front()
    // has a unit to read.
    if (character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(character[0], character[1]);
    }
    return character.front().unicode();
}

} // namespace

QString roleName(QStringView role)
{
    // A role the desktop has words for is named by them, as its screen reader names it.
    if (const std::optional<QString> words = RoleWords::known(role); words && !words->isEmpty()) {
        return words->left(1).toUpper() + words->mid(1);
    }
    const QStringView rest = role.startsWith(u"AX") ? role.sliced(2) : role;
    if (rest.isEmpty()) {
        return role.toString();
    }
    QStringList words;
    QString word;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, rest);
    qsizetype start = 0;
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QStringView character = rest.sliced(start, end - start);
        start = end;
        if (character.isEmpty()) {
            continue;
        }
        // The test for an empty word keeps a leading capital from adding an empty entry: "FooBar"
        // gives "Foo" and "Bar", then "Foo bar".
        if (isUppercase(firstScalar(character)) && !word.isEmpty()) {
            words.append(word);
            word.clear();
        }
        word += character;
    }
    // The loop stores a word only when the next one starts, so the last word is added here.
    words.append(word);
    QString out = words.front();
    for (qsizetype i = 1; i < words.size(); ++i) {
        out += u' ';
        out += words[i].toLower();
    }
    return out;
}

QString elementLine(const CommentTarget& target)
{
    if (target.isRegion) {
        return QStringLiteral("Region");
    }
    const QString role = roleName(target.role);
    if (target.label) {
        if (const std::optional<QString> label = trimmedOrNil(*target.label)) {
            return role + separator + *label;
        }
    }
    return role;
}

QString sourceLine(const CommentTarget& target)
{
    const QString element = elementLine(target);
    if (target.app.isEmpty()) {
        return element;
    }
    if (element.isEmpty()) {
        return target.app;
    }
    return target.app + separator + element;
}

QString countText(std::int64_t openCount, std::int64_t totalCount)
{
    // With 0 of 0 this gives "0"; with none open of four it gives "0/4".
    if (openCount == totalCount) {
        return QString::number(openCount);
    }
    return QString::number(openCount) + u'/' + QString::number(totalCount);
}

} // namespace plim::CommentPresentation
