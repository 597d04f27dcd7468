#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace plim {

// Turns what a user types into a full-text match expression for clip_fts. Whatever the text holds,
// the expression only ever asks for words: every token is written as a quoted phrase, so FTS5
// operators (AND, OR, NOT, NEAR, ^, :, *, parentheses, column filters) typed by the user are
// searched as plain words or dropped with the other punctuation.
//
// A plain value, safe to use from any thread. The counts must not be negative.
struct FTSQueryBuilder {
    // The most tokens kept; later ones are dropped.
    int maxTokens = 16;
    // The most user-perceived characters kept of each token.
    int maxTokenLength = 64;
    // Every token matches as a prefix; otherwise only the last one does.
    bool prefixAllTokens = true;

    // The words of `text` after NFKC normalisation: maximal runs of letters, marks, numbers and
    // private-use characters, in text order, neither lower-cased nor deduplicated.
    QStringList tokens(QStringView text) const;

    // "tok1"* "tok2"* … with every double quote of a token doubled; none without tokens.
    std::optional<QString> matchExpression(QStringView text) const;

    // Exactly one token, of at most one user-perceived character.
    bool isSingleShortToken(QStringView text) const;

    // Words of at most this many user-perceived characters are short prefixes: "ht", "thi" or
    // "http" matches a large part of any history, a tenth to a half of it.
    static constexpr int shortPrefixLength = 4;
    // At least one token, and none longer than shortPrefixLength: nothing in the text narrows
    // what it matches.
    bool isShortPrefixQuery(QStringView text) const;
    // The length in user-perceived characters of the longest token; 0 without tokens.
    int longestTokenLength(QStringView text) const;

    bool operator==(const FTSQueryBuilder&) const = default;
};

} // namespace plim
