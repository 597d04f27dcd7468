#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// How the pasteboard code reads and writes URL text, so that what the decoder hashes, the
// ingestor stores and the writer puts back agree.

// A URL parsed strictly from the whole text; none for an empty text or one that is not a URL.
std::optional<QUrl> parseURL(const QString& text);

// The URL's text as stored and compared: fully percent-encoded.
QString absoluteString(const QUrl& url);

// The last component of the URL's path, decoded, ignoring trailing slashes: the name of the file
// or folder a file URL points at ("/" for the root, empty without a path).
QString lastPathComponent(const QUrl& url);

} // namespace plim
