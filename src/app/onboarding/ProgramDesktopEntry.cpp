#include "app/onboarding/ProgramDesktopEntry.h"

#include "model/DesktopEntry.h"
#include "platform/AtomicFile.h"
#include "platform/AtomicFile.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QSaveFile>

namespace plim {

QByteArray ProgramDesktopEntry::contents(const QString& programPath)
{
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Plim\nExec=%1\nTerminal=false\n")
                             .arg(DesktopEntry::execValue({ programPath }));
    return text.toUtf8();
}

QString ProgramDesktopEntry::locate(const Workspace& workspace, const QString& programPath, const QString& folder)
{
    if (const std::optional<QString> installed = workspace.urlForApplication(identifier)) {
        return *installed;
    }
    if (programPath.isEmpty() || folder.isEmpty()) {
        return {};
    }
    try {
        // The runtime folder is shared with the scroll tap's record of changed devices, and may
        // have been left open to others: it is made the user's alone whoever made it.
        createPrivateFolder(folder);
    } catch (const AtomicFileError&) {
        return {};
    }
    const QString path = QDir(folder).absoluteFilePath(identifier + QStringLiteral(".desktop"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {};
    }
    file.write(contents(programPath));
    // Desktops launch only an entry its owner may run.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file.commit() ? path : QString();
}

} // namespace plim
