#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// Which addresses the program fetches updates from. Everything fetched is signed, but where it
// comes from still matters to the user: only https, or plain http to this machine itself
// (127.0.0.1 or localhost, for a local test server). The IPv6 loopback is not accepted.
namespace UpdateFeedAddress {

// The configured feed entry as the build gives it: spaces and tabs around it are ignored (line
// breaks are not); none when it is empty, does not parse or is not acceptable. The scheme counts
// as written: "HTTPS://…" is no https entry.
std::optional<QUrl> accept(const QString& entry);

// Whether a parsed address may be fetched: scheme exactly "https", or exactly "http" with the
// host exactly "127.0.0.1" or "localhost". Also used for the archive an update feed points to.
bool isAcceptable(const QUrl& url);

} // namespace UpdateFeedAddress

} // namespace plim
