#pragma once

#include "model/Rect.h"

#include <QSet>
#include <QString>

#include <optional>

// Working inside one text element by character ranges: the constants the text aim and the line
// nodes share, the one test of a rectangle read from a text element, and the caption excerpt.
// Pure; the sets are built once, safely, on first use.
namespace plim::TextRangeTarget {

// A text element lower than this (points) is not read by ranges.
inline constexpr double minimumHeight = 30;
// The most line nodes one element yields.
inline constexpr int largestLineCount = 400;

// UTF-16 units of "iljtf.,;:'!|()" and of "mwMW@": the sample characters of the monospace test.
const QSet<char16_t>& narrowGlyphs();
const QSet<char16_t>& wideGlyphs();
// "AXTextArea", "AXTextField", "AXComboBox", "AXStaticText".
const QSet<QString>& textRoles();

// Finite x, y, width and height, a width of at least 0 and a height above 0.
bool isUsableRect(const Rect& rect);
bool isUsableRect(const std::optional<Rect>& rect);

// The length (UTF-16 units) of a line without its trailing carriage returns and line feeds; a
// line of nothing but breaks keeps its full length.
qsizetype lengthWithoutBreaks(const QString& line);

// The text's words joined by single blanks, in curly quotes; a text of 37 characters or more is
// cut to 36 (back to its last blank when that cuts a word and there is one) and ends in "…".
// None when the text holds no word. Characters are user-perceived.
std::optional<QString> quotedExcerpt(const QString& text);

} // namespace plim::TextRangeTarget
