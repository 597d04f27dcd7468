#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace plim {

// A per-user install that updates itself. Under its prefix P (for example ~/.local) each version
// lives in a folder of its own, and two links choose the one that runs:
//
//   P/lib/plim/versions/<version>-<id>/   bin/plim, share/…   (one install tree per install)
//   P/lib/plim/current  ->  versions/<version>-<id>
//   P/bin/plim          ->  ../lib/plim/current/bin/plim
//
// A plain `cmake --install` puts the program at P/bin/plim directly; the first update turns that
// file into the link. A version's folder is never reused (an install that was cut short may have
// made `current` point at it), and every change is a new name renamed over the old one, so at any moment,
// also when the process is killed between two steps, P/bin/plim starts a complete version: the
// old one until the last rename, the new one after. Nothing outside P is touched, and a prefix
// that is not the user's own (outside the home folder, or writable by others) is never used.
//
// Once a new version is current, the folders of older ones go, but never the one the running
// program was started from (it may still read its files, and a relaunch may not have happened
// yet). A folder is first renamed aside to a hidden name and only then deleted, so a removal cut
// short leaves either a whole version or a hidden leftover, which `removeLeftovers` clears.
class VersionedInstall {
public:
    // The steps of an install, in order; a test hook can stop after any of them. `setAside`
    // comes once for each older version, after its folder was renamed aside and before it is
    // deleted.
    enum class Step { placed, switched, linked, setAside };

    // The install the running program belongs to, from its real path (…/bin/plim, or
    // P/lib/plim/versions/<v>/bin/plim), when its prefix is inside `home` and the user's own.
    static std::optional<VersionedInstall> forProgram(const QString& programPath, const QString& home);
    // `runningProgram` is the path of the program this process runs; the version folder it lies
    // in is never removed.
    explicit VersionedInstall(QString prefix, const QString& runningProgram = {});

    const QString& prefix() const { return m_prefix; }
    // The program's path a relaunch starts: the link that follows the current version.
    QString launcher() const;
    // The install tree the launcher starts now (through `current`); empty before the first update.
    QString currentFolder() const;

    // A fresh, empty folder beside the versions (so that placing it is a rename), 0700 until
    // placed; none when it cannot be made.
    std::optional<QString> makeStagingFolder() const;
    // The version folder the running program lies in; empty when it lies in none (a plain
    // install, a build folder).
    const QString& runningFolder() const { return m_runningFolder; }

    // Removes staging folders and folders set aside for removal that an interrupted run left
    // behind.
    void removeLeftovers() const;

    // Makes the unpacked tree in `staging` (from makeStagingFolder) the current version, in a
    // folder named after `version` (digits and dots only), then removes the older versions but
    // the running one. Why it could not, in words for the user; none when done (a version that
    // could not be removed is left for the next update). `afterStep` (tests only) runs after
    // each step.
    std::optional<QString> install(const QString& staging, const QString& version,
        const std::function<void(Step)>& afterStep = {}) const;

private:
    void removeOldVersions(const std::function<void(Step)>& afterStep) const;

    QString m_prefix;
    QString m_runningFolder;
};

} // namespace plim
