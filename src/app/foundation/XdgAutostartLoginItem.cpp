/*
 * Starts the program at login by keeping one desktop entry file in the user's autostart folder.
 * The file is the only record of the setting: status() reads it afresh on each call,
 * registerItem() writes it and unregisterItem() deletes it, so changes made by other programs show
 * up without any notification. File errors while writing or removing reach the caller as
 * LoginItemError.
 */
#include "app/foundation/XdgAutostartLoginItem.h"

#include "model/DesktopEntry.h"
#include "platform/AtomicFile.h"
#include "platform/FormerFileName.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plim {

XdgAutostartLoginItem::XdgAutostartLoginItem(
    QString configHome, QString programPath, QString desktopFileId, QString displayName)
    : m_configHome(std::move(configHome))
    , m_programPath(std::move(programPath))
    , m_desktopFileId(std::move(desktopFileId))
    , m_displayName(std::move(displayName))
{
}

XdgAutostartLoginItem XdgAutostartLoginItem::makeDefault(const QString& programPath)
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative value is ignored like an empty one, as the XDG base directory rules ask;
    // otherwise the entry's place would depend on the working directory.
    if (configHome.isEmpty() || !QDir::isAbsolutePath(configHome)) {
        configHome = QDir::homePath() + QStringLiteral("/.config");
    }
    XdgAutostartLoginItem item(configHome, programPath, QStringLiteral("app.plim.Plim"), QStringLiteral("Plim"));
    // An entry written under the former id still starts the program at login: it becomes ours, so
    // the switch shows it on and turning it on again makes no second one.
    FormerFileName::moveOver(
        configHome + QStringLiteral("/autostart/") + FormerFileName::formerIdentifier + QStringLiteral(".desktop"),
        item.entryPath());
    return item;
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_configHome + QStringLiteral("/autostart/") + m_desktopFileId + QStringLiteral(".desktop");
}

QByteArray XdgAutostartLoginItem::entryContents() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + DesktopEntry::escapeValue(m_displayName) + QLatin1Char('\n');
    // The path is passed as a one-element argument list, so "/opt/my app/plim" stays one argument
    // instead of splitting at the space.
    text += QStringLiteral("Exec=") + DesktopEntry::execValue({ m_programPath }) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // Keeps the entry out of application menus without stopping the session from starting it;
    // Hidden=true would switch it off.
    text += QStringLiteral("NoDisplay=true\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    const QFileInfo program(m_programPath);
    // The program is checked before the entry, so a missing program gives notFound even when an
    // entry exists.
    if (m_programPath.isEmpty() || !program.isAbsolute() || !program.isFile() || !program.isExecutable()) {
        return LoginItemStatus::notFound;
    }
    QFile file(entryPath());
    // A failure to open the file for whatever reason, not just its absence, counts as not
    // registered.
    if (!file.open(QIODevice::ReadOnly)) {
        return LoginItemStatus::notRegistered;
    }
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(file.read(64 * 1024));
    // An entry lacking both keys is enabled; it takes an explicit Hidden or "false" to switch it
    // off.
    if (!entry || entry->boolValue(QStringLiteral("Hidden"))
        || entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QStringLiteral("false")) {
        return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

void XdgAutostartLoginItem::registerItem()
{
    // Only notFound stops the call. An existing entry is written again, which turns a switched-off
    // one back on and updates its program path.
    if (status() == LoginItemStatus::notFound) {
        throw LoginItemError(
            QStringLiteral("The program to start at login was not found at %1.").arg(m_programPath));
    }
    try {
        // The folder must exist before the file can be written into it. It is created for the user
        // alone.
        createFolders(m_configHome + QStringLiteral("/autostart"), 0700);
        writeFileAtomically(entryPath(), entryContents(), 0644);
    } catch (const AtomicFileError& error) {
        throw LoginItemError(QStringLiteral("Couldn't write the autostart entry: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(error.errorNumber()))));
    }
}

void XdgAutostartLoginItem::unregisterItem()
{
    // An entry that is already gone counts as removed, so calling this twice does not fail.
    if (::unlink(QFile::encodeName(entryPath()).constData()) != 0 && errno != ENOENT) {
        // Saved first, because building the message makes calls that may overwrite errno.
        const int failure = errno;
        throw LoginItemError(QStringLiteral("Couldn't remove the autostart entry: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(failure))));
    }
}

void XdgAutostartLoginItem::openSettings()
{
    // Desktops differ in where they list startup programs; the folder of entries is common ground.
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_configHome + QStringLiteral("/autostart")));
}

} // namespace plim
