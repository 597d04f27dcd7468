/*
 * Answers application lookups from desktop entry files. The index turns an identifier into a file
 * path, and that path is the url which displayName() and icon() take. Both read the file anew when
 * called, as this class keeps no parsed entry, and both have an answer for a file that cannot be
 * read.
 */
#include "app/foundation/DesktopApplicationDirectory.h"

#include "app/foundation/Theme.h"
#include "model/DesktopEntry.h"
#include "model/DesktopEntryIndex.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace plim {

DesktopApplicationDirectory::DesktopApplicationDirectory(QStringList dataDirectories)
    : m_index(std::move(dataDirectories))
{
}

DesktopApplicationDirectory DesktopApplicationDirectory::makeDefault()
{
    return DesktopApplicationDirectory(DesktopEntryIndex::makeDefault().dataDirectories());
}

std::optional<QString> DesktopApplicationDirectory::urlForApplication(const QString& bundleIdentifier) const
{
    const std::optional<DesktopEntryIndex::Found> found = m_index.find(bundleIdentifier);
    return found ? std::optional<QString>(found->path) : std::nullopt;
}

std::vector<DesktopApplicationDirectory::Installed> DesktopApplicationDirectory::installedApplications(
    const QString& locale) const
{
    std::vector<Installed> installed;
    m_index.forEachEntryFile([&](const QString& id, const QString& path) {
        const std::optional<DesktopEntry> entry = DesktopEntryIndex::read(path);
        // Entries marked NoDisplay are left out of this list, while urlForApplication() makes no
        // such check of its own.
        if (!entry || !DesktopEntryIndex::isInstalledApplication(*entry)
            || entry->boolValue(QStringLiteral("NoDisplay"))) {
            return false;
        }
        // An entry without a name is still listed, under its id.
        installed.push_back({ id, DesktopEntryIndex::name(*entry, locale).value_or(id) });
        return false;
    });
    return installed;
}

QString DesktopApplicationDirectory::displayName(const QString& url) const
{
    if (const std::optional<DesktopEntry> entry = DesktopEntryIndex::read(url)) {
        if (std::optional<QString> name = DesktopEntryIndex::name(*entry, QLocale().name())) {
            return *name;
        }
    }
    // Reached for an unreadable file and for an entry without a name. The complete base name drops
    // just the last suffix: "org.gnome.TextEditor.desktop" gives "org.gnome.TextEditor", not
    // "org".
    return QFileInfo(url).completeBaseName();
}

QIcon DesktopApplicationDirectory::icon(const QString& url) const
{
    const std::optional<DesktopEntry> entry = DesktopEntryIndex::read(url);
    const QString name
        = entry ? entry->value(QStringLiteral("Icon")).value_or(QString()).trimmed() : QString();
    if (!name.isEmpty()) {
        // The Icon value is either an absolute file path or a theme icon name, and the two need
        // different lookups.
        if (QDir::isAbsolutePath(name)) {
            if (QFileInfo(name).isFile()) {
                QIcon fromFile(name);
                // An icon made from a file is not null even if the image cannot be decoded, so it
                // must list a size or render at 32 to count.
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
