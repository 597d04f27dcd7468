#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace plim {

// Text rules shared by every reader of captured or displayed text. Counts and cuts are in
// user-perceived characters (extended grapheme clusters): "e" plus a combining accent, a flag or a
// family emoji each count once, and a carriage return followed by a line feed is one character.

// The Unicode White_Space property: tab, line feed to carriage return, U+0085, and the space,
// line and paragraph separators (U+00A0, U+202F, U+3000 ...). It is also the set trimmed by
// `trimmedOrNil`.
bool isWhiteSpace(char32_t scalar);

// Cuts the text at runs of white space and line breaks (a character is a separator when its first
// scalar is white space) and joins the pieces with one U+0020; no white space at either end, and
// a text of separators only gives the empty text.
QString collapsingWhitespace(QStringView text);

// The text without white space at either end (scalar by scalar); none when nothing is left.
std::optional<QString> trimmedOrNil(QStringView text);

qsizetype graphemeCount(QStringView text);

// The first `count` user-perceived characters (all of the text when it has fewer; empty for
// count <= 0).
QString graphemePrefix(QStringView text, qsizetype count);

// The length in UTF-16 units of the first `count` user-perceived characters: the position where
// `graphemePrefix` cuts.
qsizetype graphemePrefixLength(QStringView text, qsizetype count);

} // namespace plim
