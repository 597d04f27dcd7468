/*
 * Compares a downloaded archive with its offer and hands it to the unpacker only if both size and
 * digest match. Either stage reports through the same optional, so a fault from one or the other
 * leads to a single cleanup of the staging folder.
 */
#include "platform/linux/UpdatePackage.h"

#include "platform/linux/UpdateArchive.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace plim::UpdatePackage {

namespace {

std::optional<QString> verify(const QString& archivePath, const UpdateOffer& offer)
{
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        return QStringLiteral("The downloaded update could not be read.");
    }
    // A download cut short is caught here, without hashing the whole file.
    if (archive.size() != offer.size) {
        return QStringLiteral("The update was refused: the archive's size is not the one the feed gives.");
    }
    QCryptographicHash digest(QCryptographicHash::Sha256);
    // addData reads to the end of the file and returns false on a read error, which is reported
    // like a mismatch.
    if (!digest.addData(&archive) || digest.result() != offer.sha256) {
        return QStringLiteral("The update was refused: the archive's SHA-256 digest is not the one the feed gives.");
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> verifyAndUnpack(const QString& archivePath, const UpdateOffer& offer, const QString& staging)
{
    auto fault = verify(archivePath, offer);
    if (!fault) {
        fault = UpdateArchive::unpack(archivePath, staging, offer.unpackedLimit());
    }
    if (fault) {
        QDir folder(staging);
        // Hidden and System are needed to list dot files and broken links as well. Only the
        // contents go; the folder itself stays for the caller.
        for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            const QFileInfo entry(folder.filePath(name));
            // isDir follows links, so without the second test a link to a folder would be treated
            // as that folder. The link itself is removed instead.
            if (entry.isDir() && !entry.isSymLink()) {
                QDir(entry.filePath()).removeRecursively();
            } else {
                folder.remove(name);
            }
        }
    }
    return fault;
}

} // namespace plim::UpdatePackage
