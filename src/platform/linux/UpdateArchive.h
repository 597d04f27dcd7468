#pragma once

#include <QString>

#include <optional>

namespace plim {

// Unpacks an update archive (a tar file, gzip-compressed or not) into a folder of our own. Only
// plain files and folders are taken, by relative paths that stay inside the folder: an absolute
// path, a ".." part, a symbolic or hard link, a device, a pipe or a socket refuses the whole
// archive, and so do a name that is not UTF-8, more than `maximumEntries` entries and more
// content than `maximumBytes` (stated by the headers or counted as unpacked, whatever the headers
// claim). Every header is read before anything is written, so most refusals write nothing. Files
// keep only their execute bits (0755 or 0644); set-id bits never survive. What was unpacked is
// flushed to the disk once, at the end.
//
// The caller hands a folder that exists, is empty and is its own (created 0700 for this), so no
// link can stand in the way; it removes the folder again after a refusal.
namespace UpdateArchive {

inline constexpr int defaultMaximumEntries = 100000;

// Why the archive was refused, in words for the user; none when it was unpacked.
std::optional<QString> unpack(const QString& archivePath, const QString& destination, qint64 maximumBytes,
    int maximumEntries = defaultMaximumEntries);

} // namespace UpdateArchive

} // namespace plim
