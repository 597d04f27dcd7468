#pragma once

#include "platform/linux/UpdateOffer.h"

#include <QString>

#include <optional>

namespace plim {

// The downloaded archive of a verified offer, taken apart only once it is exactly what the
// signed feed described: its size first, then its SHA-256 digest, then every entry as it is
// unpacked (`UpdateArchive`, at most the offer's unpacked limit). Reads the whole file: run it
// off the main thread.
namespace UpdatePackage {

// Why the archive at `archivePath` was refused, in words for the user; none when its content
// now stands in `staging` (an empty folder of our own). After a refusal `staging` is emptied.
std::optional<QString> verifyAndUnpack(const QString& archivePath, const UpdateOffer& offer, const QString& staging);

} // namespace UpdatePackage

} // namespace plim
