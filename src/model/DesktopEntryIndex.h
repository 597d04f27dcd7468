#pragma once

#include "model/DesktopEntry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace plim {

// The applications' desktop entries on the XDG search path ("applications" under each data
// directory, the user's first), and how an application met on the desktop is found among them:
// by the identifier it gives (a desktop-file id such as "org.gnome.Nautilus" for
// applications/org.gnome.Nautilus.desktop, "kde-foo" for applications/kde/foo.desktop), else by
// an entry's StartupWMClass, else by a desktop-file id in another letter case. An entry hidden
// by the user (Hidden=true) or of another type than Application stands for no application.
//
// Reads files at each call and keeps nothing; any thread.
class DesktopEntryIndex {
public:
    struct Found {
        QString id; // the desktop-file id
        QString path;

        bool operator==(const Found&) const = default;
    };

    // `dataDirectories` in order of precedence.
    explicit DesktopEntryIndex(QStringList dataDirectories);
    // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share, /usr/share).
    static DesktopEntryIndex makeDefault();

    const QStringList& dataDirectories() const { return m_dataDirectories; }

    // The installed application an identifier names; none when none has it.
    std::optional<Found> find(const QString& identifier) const;
    // The installed application whose entry runs `program` (an executable's file name, as
    // "gtk3-demo"), by the program of its Exec line (after an "env" and its NAME=VALUE settings); the first
    // in order of precedence. For a window that names no entry by its ids or its class.
    std::optional<Found> findByProgram(const QString& program) const;
    // The file name of the program an Exec value runs; empty when it names none.
    static QString execProgram(const QString& exec);

    // The name a person knows an application by, for `locale` ("de_DE"): the Name of the entry
    // that `identifier` finds, else of the entry the first of `windowClass` (WM_CLASS: the
    // instance name, then the class name) finds that finds one, else the window's class name
    // as it stands; none when there is neither. An identifier found nowhere is not a name.
    std::optional<QString> applicationName(const std::optional<QString>& identifier,
        const QStringList& windowClass, const QString& locale) const;

    // Every desktop file of the search path with its id, the first file of an id only, in order
    // of precedence; `visit` answers true to stop.
    void forEachEntryFile(const std::function<bool(const QString& id, const QString& path)>& visit) const;

    // The entry of a desktop file; none when it cannot be read or holds no entry.
    static std::optional<DesktopEntry> read(const QString& path);
    static bool isInstalledApplication(const DesktopEntry& entry);
    // The entry's Name for `locale`, trimmed; none when it has no Name or it is blank.
    static std::optional<QString> name(const DesktopEntry& entry, const QString& locale);

private:
    QStringList m_dataDirectories;
};

} // namespace plim
