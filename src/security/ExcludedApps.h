#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>

namespace plim {

class Defaults;

// The applications, by bundle identifier, whose copies never enter the clipboard history. The
// list persists in the user defaults under "privacy.excludedBundleIDs" as an array of strings in
// ascending order; while that key holds no string array, the built-in list of password managers
// applies.
//
// Threads: isExcluded and bundleIDs are safe from any thread (the set is behind a lock). The
// constructor and the edits read or write the user defaults and so run on the main thread.
// `defaults` must outlive the object. Nothing fails.
class ExcludedApps {
public:
    static constexpr const char* defaultsKey = "privacy.excludedBundleIDs";

    // Reads the list; writes nothing, so a missing key stays missing until the first edit.
    explicit ExcludedApps(Defaults& defaults);
    ExcludedApps(const ExcludedApps&) = delete;
    ExcludedApps& operator=(const ExcludedApps&) = delete;

    // The built-in list: well-known password managers by bundle identifier, then the desktop
    // ids of the common password managers of the Linux desktops.
    static const QStringList& defaultBundleIDs();

    // Exact, case-sensitive membership; none is never excluded.
    bool isExcluded(const std::optional<QString>& bundleID) const;

    // A snapshot, ascending by UTF-16 code units (byte order for the ASCII identifiers).
    QStringList bundleIDs() const;

    // Each edit saves the whole list afterwards, also when the set did not change.
    void add(const QString& bundleID);
    void remove(const QString& bundleID);
    void resetToDefaults();

private:
    void save(const QSet<QString>& bundleIDs);
    static QStringList sorted(const QSet<QString>& bundleIDs);

    Defaults& m_defaults;
    mutable std::mutex m_mutex;
    QSet<QString> m_bundleIDs; // guarded by m_mutex
};

} // namespace plim
