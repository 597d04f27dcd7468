#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace plim::ContainerParser {

// The text rules of TextHelpers with a shortcut for the common case. Nearly every text of a tree
// is plain printable ASCII with single spaces between words, for which collapsing changes nothing
// and every character is one UTF-16 unit; the parser asks these questions for every node, often
// several times, so the general grapheme walk is kept for the texts that need it.

// collapsingWhitespace of the text.
QString collapsedText(QStringView text);
// collapsingWhitespace, then trimmedOrNil.
std::optional<QString> cleanedText(QStringView text);
// graphemeCount of the text.
qsizetype characterCount(QStringView text);

} // namespace plim::ContainerParser
