#include "platform/FormerFileName.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace plim {

FormerFileName::Outcome FormerFileName::moveOver(const QString& formerPath, const QString& path)
{
    const QFileInfo former(formerPath);
    if (!former.exists() && !former.isSymLink()) {
        return Outcome::nothingToMove;
    }
    const QFileInfo present(path);
    if (present.exists() || present.isSymLink()) {
        return Outcome::keptBoth;
    }
    // rename(2) rather than QFile::rename, which copies and deletes where renaming fails: a copy
    // half made would lose the settings it was to keep.
    if (std::rename(QFile::encodeName(formerPath).constData(), QFile::encodeName(path).constData()) != 0) {
        return Outcome::failed;
    }
    return Outcome::moved;
}

} // namespace plim
