#include "app/foundation/DesktopApplicationDirectory.h"

#include "app/foundation/DesktopEntry.h"
#include "app/foundation/Theme.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace plim {

namespace {

// Desktop files are small; anything bigger is not one.
constexpr qint64 maximumEntryBytes = 1 << 20;

std::optional<DesktopEntry> readEntry(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return DesktopEntry::parse(file.read(maximumEntryBytes));
}

// A hidden entry, or one that is not an application, stands for no installed application; it
// still shadows entries of the same id further down the search path.
bool isInstalledApplication(const DesktopEntry& entry)
{
    const std::optional<QString> type = entry.value(QStringLiteral("Type"));
    return !entry.boolValue(QStringLiteral("Hidden")) && (!type || *type == QStringLiteral("Application"));
}

// Every desktop file of the search path with its id, first occurrence of an id only, in order of
// precedence.
void forEachEntryFile(
    const QStringList& dataDirectories, const std::function<bool(const QString&, const QString&)>& visit)
{
    QStringList seen;
    for (const QString& dataDirectory : dataDirectories) {
        const QString applications = QDir(dataDirectory).filePath(QStringLiteral("applications"));
        QDirIterator files(applications, { QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable,
            QDirIterator::Subdirectories);
        QStringList here;
        while (files.hasNext()) {
            here.append(files.next());
        }
        here.sort();
        for (const QString& path : here) {
            QString id = QDir(applications).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) {
                continue;
            }
            seen.append(id);
            if (visit(id, path)) {
                return;
            }
        }
    }
}

} // namespace

DesktopApplicationDirectory::DesktopApplicationDirectory(QStringList dataDirectories)
    : m_dataDirectories(std::move(dataDirectories))
{
}

DesktopApplicationDirectory DesktopApplicationDirectory::makeDefault()
{
    QStringList directories;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    directories.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& directory : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(directory)) {
            directories.append(directory);
        }
    }
    return DesktopApplicationDirectory(directories);
}

std::optional<QString> DesktopApplicationDirectory::urlForApplication(const QString& bundleIdentifier) const
{
    if (bundleIdentifier.isEmpty()) {
        return std::nullopt;
    }
    // Three passes, each over the whole search path: the exact id wins over a window class,
    // which wins over an id in another letter case.
    std::optional<QString> found;
    forEachEntryFile(m_dataDirectories, [&](const QString& id, const QString& path) {
        if (id != bundleIdentifier) {
            return false;
        }
        const std::optional<DesktopEntry> entry = readEntry(path);
        if (entry && isInstalledApplication(*entry)) {
            found = path;
        }
        return true; // the first entry of the id decides, installed or hidden
    });
    if (found) {
        return found;
    }
    forEachEntryFile(m_dataDirectories, [&](const QString&, const QString& path) {
        const std::optional<DesktopEntry> entry = readEntry(path);
        if (entry && isInstalledApplication(*entry)
            && entry->value(QStringLiteral("StartupWMClass")) == bundleIdentifier) {
            found = path;
            return true;
        }
        return false;
    });
    if (found) {
        return found;
    }
    forEachEntryFile(m_dataDirectories, [&](const QString& id, const QString& path) {
        if (id.compare(bundleIdentifier, Qt::CaseInsensitive) != 0) {
            return false;
        }
        const std::optional<DesktopEntry> entry = readEntry(path);
        if (entry && isInstalledApplication(*entry)) {
            found = path;
            return true;
        }
        return false;
    });
    return found;
}

std::vector<DesktopApplicationDirectory::Installed> DesktopApplicationDirectory::installedApplications(
    const QString& locale) const
{
    std::vector<Installed> installed;
    forEachEntryFile(m_dataDirectories, [&](const QString& id, const QString& path) {
        const std::optional<DesktopEntry> entry = readEntry(path);
        if (!entry || !isInstalledApplication(*entry) || entry->boolValue(QStringLiteral("NoDisplay"))) {
            return false;
        }
        const QString name = entry->localizedValue(QStringLiteral("Name"), locale).value_or(QString()).trimmed();
        installed.push_back({ id, name.isEmpty() ? id : name });
        return false;
    });
    return installed;
}

QString DesktopApplicationDirectory::displayName(const QString& url) const
{
    const std::optional<DesktopEntry> entry = readEntry(url);
    if (entry) {
        if (const std::optional<QString> name
            = entry->localizedValue(QStringLiteral("Name"), QLocale().name());
            name && !name->trimmed().isEmpty()) {
            return *name;
        }
    }
    return QFileInfo(url).completeBaseName();
}

QIcon DesktopApplicationDirectory::icon(const QString& url) const
{
    const std::optional<DesktopEntry> entry = readEntry(url);
    const QString name
        = entry ? entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed() : QString();
    if (!name.isEmpty()) {
        if (QDir::isAbsolutePath(name)) {
            if (QFileInfo(name).isFile()) {
                QIcon fromFile(name);
                if (!fromFile.availableSizes().isEmpty() || !fromFile.pixmap(32).isNull()) {
                    return fromFile;
                }
            }
        } else if (QIcon::hasThemeIcon(name)) {
            return QIcon::fromTheme(name);
        }
    }
    // None: the view shows its own stand-in (a row the kind's symbol), never an empty square.
    return QIcon();
}

} // namespace plim
