#pragma once

#include <QString>
#include <QStringView>

namespace plim {

// The longest file or folder name the file systems we run on accept, in bytes of the encoded name.
inline constexpr qsizetype folderNameByteLimit = 255;

// `base` followed by `suffix`, with `base` cut between user-perceived characters (and spaces or
// tabs left at the cut dropped) so that the whole name fits `folderNameByteLimit` bytes. A
// `suffix` too long on its own is returned whole; callers pass short ones (" 2", " images").
QString fitFolderName(QStringView base, QStringView suffix = {});

} // namespace plim
