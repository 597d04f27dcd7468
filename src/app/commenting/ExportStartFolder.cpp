/*
 * Tries two desktop candidates in order and falls back to the home folder.
 */
#include "app/commenting/ExportStartFolder.h"

#include <QDir>
#include <QFileInfo>

namespace plim {

namespace {

    bool isAbsoluteFolder(const QString& path)
    {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) {
            return false;
        }
        const QFileInfo info(path);
        return info.isDir();
    }

} // namespace

QString exportStartFolder(
    const std::optional<QString>& xdgDesktopDir, const QString& systemDesktop, const QString& home)
{
    // An unset variable becomes an empty string, which the check rejects.
    for (const QString& candidate : { xdgDesktopDir.value_or(QString()), systemDesktop }) {
        if (isAbsoluteFolder(candidate)) {
            return QDir::cleanPath(candidate);
        }
    }
    // Home is only tidied, not checked for existence.
    return QDir::cleanPath(home);
}

} // namespace plim
