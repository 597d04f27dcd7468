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
class VersionedInstall {
public:
    // The steps of an install, in order; a test hook can stop after any of them.
    enum class Step { placed, switched, linked };

    // The install the running program belongs to, from its real path (…/bin/plim, or
    // P/lib/plim/versions/<v>/bin/plim), when its prefix is inside `home` and the user's own.
    static std::optional<VersionedInstall> forProgram(const QString& programPath, const QString& home);
    explicit VersionedInstall(QString prefix);

    const QString& prefix() const { return m_prefix; }
    // The program's path a relaunch starts: the link that follows the current version.
    QString launcher() const;
    // The install tree the launcher starts now (through `current`); empty before the first update.
    QString currentFolder() const;

    // A fresh, empty folder beside the versions (so that placing it is a rename), 0700 until
    // placed; none when it cannot be made.
    std::optional<QString> makeStagingFolder() const;
    // Removes staging folders that an interrupted run left behind.
    void removeLeftovers() const;

    // Makes the unpacked tree in `staging` (from makeStagingFolder) the current version, in a
    // folder named after `version` (digits and dots only). Why it could not, in words for
    // the user; none when done. `afterStep` (tests only) runs after each step.
    std::optional<QString> install(const QString& staging, const QString& version,
        const std::function<void(Step)>& afterStep = {}) const;

private:
    QString m_prefix;
};

} // namespace plim
