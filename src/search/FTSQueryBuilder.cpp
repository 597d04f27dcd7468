/*
 * Turns free text typed by a user into a full-text match expression and classifies short queries.
 * Everything rests on tokens(), which normalizes the text and cuts it into words, so the length
 * checks judge the same words that matchExpression() quotes. Lengths are counted in graphemes, not
 * UTF-16 units.
 */
#include "search/FTSQueryBuilder.h"

#include "model/TextHelpers.h"

#include <QChar>

#include <algorithm>

namespace plim {

namespace {

bool isTokenScalar(char32_t scalar)
{
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    // Marks belong to the word, so a combining accent left over after normalization does not split
    // it.
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Other_PrivateUse:
        return true;
    default:
        return false;
    }
}

} // namespace

QStringList FTSQueryBuilder::tokens(QStringView text) const
{
    QStringList result;
    if (maxTokens <= 0) {
        return result;
    }
    // Compatibility normalization comes before splitting, so a full-width "Ａ" becomes "A" and the
    // ligature "ﬁ" becomes "fi".
    const QString normalized = text.toString().normalized(QString::NormalizationForm_KC);
    const qsizetype length = normalized.size();
    qsizetype tokenStart = -1;
    qsizetype i = 0;
    while (i < length && result.size() < maxTokens) {
        // An unpaired surrogate counts as a scalar of its own, of category "surrogate": it ends
        // a token like any other non-word character.
        char32_t scalar = normalized[i].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(scalar) && i + 1 < length && normalized[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(normalized[i], normalized[i + 1]);
            width = 2;
        }
        if (isTokenScalar(scalar)) {
            if (tokenStart < 0) {
                tokenStart = i;
            }
        } else if (tokenStart >= 0) {
            result.append(
                graphemePrefix(QStringView(normalized).mid(tokenStart, i - tokenStart), maxTokenLength));
            tokenStart = -1;
        }
        i += width;
    }
    // A word that runs to the end of the text meets no separator, so it is added here. If the loop
    // stopped at maxTokens, tokenStart is already -1.
    if (tokenStart >= 0 && result.size() < maxTokens) {
        result.append(
            graphemePrefix(QStringView(normalized).mid(tokenStart, i - tokenStart), maxTokenLength));
    }
    return result;
}

std::optional<QString> FTSQueryBuilder::matchExpression(QStringView text) const
{
    const QStringList words = tokens(text);
    if (words.isEmpty()) {
        return std::nullopt;
    }
    QStringList pieces;
    pieces.reserve(words.size());
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Quoted, a word such as OR is read as text to find, not as an operator.
        QString piece = QStringLiteral("\"") + QString(words[i]).replace(u'"', QStringLiteral("\"\"")) + u'"';
        // The last word may still be unfinished, so it matches as a prefix: "foo bar" gives "foo"
        // "bar"*, or "foo"* "bar"* with prefixAllTokens.
        if (prefixAllTokens || i == words.size() - 1) {
            piece += u'*';
        }
        pieces.append(piece);
    }
    return pieces.join(u' ');
}

bool FTSQueryBuilder::isSingleShortToken(QStringView text) const
{
    const QStringList words = tokens(text);
    return words.size() == 1 && graphemeCount(words.front()) <= 1;
}

bool FTSQueryBuilder::isShortPrefixQuery(QStringView text) const
{
    const int longest = longestTokenLength(text);
    // Text without tokens has length 0 and is not a short query. One longer word is enough to make
    // the answer false.
    return longest > 0 && longest <= shortPrefixLength;
}

int FTSQueryBuilder::longestTokenLength(QStringView text) const
{
    int longest = 0;
    for (const QString& word : tokens(text)) {
        longest = std::max(longest, int(graphemeCount(word)));
    }
    return longest;
}

} // namespace plim
