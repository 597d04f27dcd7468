/*
 * Walks the desktop files in order of precedence and picks the one that stands for an application.
 * The traversal in `forEachEntryFile` is shared: it derives the ids, drops later files of an id
 * already seen and stops when its visitor answers true. The searches by identifier and by program
 * differ only in the visitors they pass, which open a file and test its entry. `applicationName`
 * sits on top, running the identifier search for each key until an entry yields a name. Every pass
 * lists the directories anew, so a search costs file access each time.
 */
#include "model/DesktopEntryIndex.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace plim {

namespace {

// Desktop files are small; anything bigger is not one.
constexpr qint64 maximumEntryBytes = 1 << 20;

} // namespace

DesktopEntryIndex::DesktopEntryIndex(QStringList dataDirectories)
    : m_dataDirectories(std::move(dataDirectories))
{
}

DesktopEntryIndex DesktopEntryIndex::makeDefault()
{
    QStringList directories;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative path is treated as if the variable were unset.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    }
    directories.append(dataHome);
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty()) {
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    }
    for (const QString& directory : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are dropped one by one. The default directories stand in only for an
        // unset or empty variable, not for a list that ends up empty here.
        if (QDir::isAbsolutePath(directory)) {
            directories.append(directory);
        }
    }
    return DesktopEntryIndex(directories);
}

std::optional<DesktopEntry> DesktopEntryIndex::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return DesktopEntry::parse(file.read(maximumEntryBytes));
}

bool DesktopEntryIndex::isInstalledApplication(const DesktopEntry& entry)
{
    // A hidden entry still shadows entries of the same id further down the search path.
    const std::optional<QString> type = entry.value(QStringLiteral("Type"));
    // An entry without a Type still counts as an application; only a different Type rules it out.
    return !entry.boolValue(QStringLiteral("Hidden")) && (!type || *type == QStringLiteral("Application"));
}

std::optional<QString> DesktopEntryIndex::name(const DesktopEntry& entry, const QString& locale)
{
    const QString name = entry.localizedValue(QStringLiteral("Name"), locale).value_or(QString()).trimmed();
    return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
}

void DesktopEntryIndex::forEachEntryFile(
    const std::function<bool(const QString&, const QString&)>& visit) const
{
    QStringList seen;
    for (const QString& dataDirectory : m_dataDirectories) {
        const QString applications = QDir(dataDirectory).filePath(QStringLiteral("applications"));
        QDirIterator files(applications, { QStringLiteral("*.desktop") }, QDir::Files | QDir::Readable,
            QDirIterator::Subdirectories);
        QStringList here;
        while (files.hasNext()) {
            here.append(files.next());
        }
        // The iterator promises no order, so sorting makes the winner repeatable when two files of
        // one directory share an id: kde-foo.desktop comes before kde/foo.desktop, and both yield
        // "kde-foo".
        here.sort();
        for (const QString& path : here) {
            // The id comes from the path below "applications": kde/foo.desktop loses its suffix
            // and its slash becomes a dash, giving "kde-foo".
            QString id = QDir(applications).relativeFilePath(path);
            id.chop(int(qstrlen(".desktop")));
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (seen.contains(id)) {
                continue;
            }
            // Recorded before the visit and without opening the file, so even an unreadable or
            // hidden entry masks the same id in later directories.
            seen.append(id);
            if (visit(id, path)) {
                return;
            }
        }
    }
}

std::optional<DesktopEntryIndex::Found> DesktopEntryIndex::find(const QString& identifier) const
{
    if (identifier.isEmpty()) {
        return std::nullopt;
    }
    // Three passes, each over the whole search path: the exact id wins over a window class,
    // which wins over an id in another letter case.
    std::optional<Found> found;
    forEachEntryFile([&](const QString& id, const QString& path) {
        // Comparing ids first means that only a matching file is opened.
        if (id != identifier) {
            return false;
        }
        const std::optional<DesktopEntry> entry = read(path);
        if (entry && isInstalledApplication(*entry)) {
            found = Found { id, path };
        }
        return true; // the first entry of the id decides, installed or hidden
    });
    if (found) {
        return found;
    }
    // This pass has to open files until one matches. A hidden entry is passed over here and does
    // not end the search.
    forEachEntryFile([&](const QString& id, const QString& path) {
        const std::optional<DesktopEntry> entry = read(path);
        if (entry && isInstalledApplication(*entry)
            && entry->value(QStringLiteral("StartupWMClass")) == identifier) {
            found = Found { id, path };
            return true;
        }
        return false;
    });
    if (found) {
        return found;
    }
    forEachEntryFile([&](const QString& id, const QString& path) {
        // Several ids can differ from the identifier only in case, so an entry that is not
        // installed lets the pass go on to the next one.
        if (id.compare(identifier, Qt::CaseInsensitive) != 0) {
            return false;
        }
        const std::optional<DesktopEntry> entry = read(path);
        if (entry && isInstalledApplication(*entry)) {
            found = Found { id, path };
            return true;
        }
        return false;
    });
    return found;
}

QString DesktopEntryIndex::execProgram(const QString& exec)
{
    // Arguments split as the Exec rules quote them: double quotes around an argument with a
    // reserved character, a backslash before a quoted one.
    QStringList arguments;
    QString argument;
    bool quoted = false;
    // Remembers that the current argument had quotes, so that "" counts as an empty argument while
    // a run of spaces adds none.
    bool any = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // A backslash is special only inside quotes, where the next character is taken literally
        // and cannot close them. Outside quotes it is an ordinary character.
        if (quoted && c == QLatin1Char('\\') && i + 1 < exec.size()) {
            argument.append(exec[++i]);
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && c.isSpace()) {
            if (any || !argument.isEmpty()) {
                arguments.append(argument);
            }
            argument.clear();
            any = false;
        } else {
            argument.append(c);
        }
    }
    // The last argument has no space after it to end it, so it is added here.
    if (any || !argument.isEmpty()) {
        arguments.append(argument);
    }
    qsizetype index = 0;
    // For env A=1 /opt/app/run the index moves past "env" and "A=1", and the result is "run". With
    // nothing left after the settings the result is empty.
    if (!arguments.isEmpty() && QFileInfo(arguments.front()).fileName() == QStringLiteral("env")) {
        index = 1;
        while (index < arguments.size() && arguments[index].contains(QLatin1Char('='))) {
            ++index;
        }
    }
    return index < arguments.size() ? QFileInfo(arguments[index]).fileName() : QString();
}

std::optional<DesktopEntryIndex::Found> DesktopEntryIndex::findByProgram(const QString& program) const
{
    if (program.isEmpty()) {
        return std::nullopt;
    }
    std::optional<Found> found;
    forEachEntryFile([&](const QString& id, const QString& path) {
        const std::optional<DesktopEntry> entry = read(path);
        if (entry && isInstalledApplication(*entry)
            && execProgram(entry->value(QStringLiteral("Exec")).value_or(QString())) == program) {
            found = Found { id, path };
            return true;
        }
        return false;
    });
    return found;
}

std::optional<QString> DesktopEntryIndex::applicationName(
    const std::optional<QString>& identifier, const QStringList& windowClass, const QString& locale) const
{
    QStringList keys;
    if (identifier) {
        keys << *identifier;
    }
    // The identifier is tried before the window's own names; an empty key simply finds nothing.
    keys << windowClass;
    for (const QString& key : keys) {
        if (const std::optional<Found> found = find(key)) {
            // `Found` carries only the path, so the entry is read again. If that fails, or the
            // entry has no name, the next key gets its turn.
            if (const std::optional<DesktopEntry> entry = read(found->path)) {
                if (std::optional<QString> shown = name(*entry, locale)) {
                    return shown;
                }
            }
        }
    }
    // Goes backwards because the class name comes last; a blank one gives way to the instance name
    // before it.
    for (auto part = windowClass.crbegin(); part != windowClass.crend(); ++part) {
        if (!part->trimmed().isEmpty()) {
            return part->trimmed();
        }
    }
    return std::nullopt;
}

} // namespace plim
