/*
 * Shortens a name to the byte limit by measuring it as encoded for the file system and dropping
 * whole characters from its end, so that the suffix stays complete.
 */
#include "comments/FolderNameLimit.h"

#include <QFile>
#include <QTextBoundaryFinder>

namespace plim {

namespace {

qsizetype encodedSize(QStringView text)
{
    return QFile::encodeName(text.toString()).size();
}

} // namespace

QString fitFolderName(QStringView base, QStringView suffix)
{
    const qsizetype room = folderNameByteLimit - encodedSize(suffix);
    if (encodedSize(base) <= room) {
        return base.toString() + suffix.toString();
    }
    // `cut` counts UTF-16 units, `used` encoded bytes. A suffix of 2 bytes leaves room for 253, so
    // of 127 two-byte letters (254 bytes) 126 stay.
    qsizetype cut = 0;
    qsizetype used = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, base);
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const qsizetype size = encodedSize(base.sliced(cut, end - cut));
        if (used + size > room) {
            break;
        }
        used += size;
        cut = end;
    }
    while (cut > 0 && (base[cut - 1] == u' ' || base[cut - 1] == u'\t')) {
        --cut;
    }
    return base.first(cut).toString() + suffix.toString();
}

} // namespace plim
