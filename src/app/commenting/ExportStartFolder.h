#pragma once

#include <QString>

#include <optional>

namespace plim {

// The folder the session bar's save dialog opens in: the user's desktop folder when it is an
// absolute path to a folder that exists, else the home folder. Nothing is created for it: a
// desktop folder the user never made stays unmade, and the dialog never proposes a path that
// would land relative to the program's working folder.
// `xdgDesktopDir` is the XDG_DESKTOP_DIR the program was started with, `systemDesktop` the
// desktop folder of the user's folder settings (user-dirs.dirs), `home` the home folder.
QString exportStartFolder(
    const std::optional<QString>& xdgDesktopDir, const QString& systemDesktop, const QString& home);

} // namespace plim
