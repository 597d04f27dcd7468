#pragma once

#include "model/ClipSummary.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace plim {

// The title line of a history row. Counts and cuts are in user-perceived characters. Pure.
namespace ClipTitle {

// Most characters of a title taken from the first line of a text, or from a text that is not a
// link.
inline constexpr qsizetype maxLength = 160;

// The row's title, never absent: the first line of the preview for a clip with context that has
// one, else by kind: text, its first line or "Empty text"; image, `imageTitle`; url, `linkTitle`
// of the source URL (else of the preview); file, `fileTitle` of the preview or "File"; mixed,
// `imageTitle` when the preview is only the source title, else the preview's first line, else
// `imageTitle`.
QString title(const ClipSummary& summary);

// The first line holding more than white space, with its white space collapsed and cut to
// maxLength characters; none when there is no such line. Lines break at U+000A to U+000D, U+0085,
// U+2028 and U+2029 (CR LF counts as one break).
std::optional<QString> firstLine(QStringView text);

// For an absolute URL with a host: the host without a leading "www.", followed by the decoded
// path unless that is empty or "/" (never shortened; query and fragment left out). Otherwise the
// trimmed text cut to maxLength characters.
QString linkTitle(QStringView text);

// The first line, or when it holds a "/" its last path component (trailing slashes ignored; the
// line itself when that component is empty). None without a first line.
std::optional<QString> fileTitle(QStringView text);

// The first line of the recognised-text snippet when it has more than 2 characters, else
// "Image W×H" when both pixel sizes are known and above 0, else "Image".
QString imageTitle(const ClipSummary& summary);

} // namespace ClipTitle

} // namespace plim
