#include "security/ExcludedApps.h"

#include "platform/Defaults.h"

#include <algorithm>

namespace plim {

ExcludedApps::ExcludedApps(Defaults& defaults)
    : m_defaults(defaults)
{
    // A stored value that is not a string array reads as absent; it stays stored until the
    // next edit overwrites it.
    const std::optional<QStringList> stored = m_defaults.stringListValue(QString::fromLatin1(defaultsKey));
    const QStringList& ids = stored ? *stored : defaultBundleIDs();
    m_bundleIDs = QSet<QString>(ids.begin(), ids.end());
}

const QStringList& ExcludedApps::defaultBundleIDs()
{
    // The password managers people install here, by the desktop-file ids of their packages
    // (Debian's, the vendors' own, Flatpak's).
    static const QStringList ids {
        QStringLiteral("org.keepassxc.KeePassXC"),
        QStringLiteral("org.gnome.seahorse.Application"), // Passwords and Keys
        QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("bitwarden"),
        QStringLiteral("1password"),
        QStringLiteral("org.kde.kwalletmanager5"),
        QStringLiteral("kwalletmanager5-kwalletd"),
        QStringLiteral("org.gnome.World.Secrets"),
        QStringLiteral("keepass2"),
    };
    return ids;
}

bool ExcludedApps::isExcluded(const std::optional<QString>& bundleID) const
{
    if (!bundleID) {
        return false;
    }
    const std::lock_guard lock(m_mutex);
    return m_bundleIDs.contains(*bundleID);
}

QStringList ExcludedApps::bundleIDs() const
{
    QSet<QString> snapshot;
    {
        const std::lock_guard lock(m_mutex);
        snapshot = m_bundleIDs;
    }
    return sorted(snapshot);
}

void ExcludedApps::add(const QString& bundleID)
{
    QSet<QString> snapshot;
    {
        const std::lock_guard lock(m_mutex);
        m_bundleIDs.insert(bundleID);
        snapshot = m_bundleIDs;
    }
    save(snapshot);
}

void ExcludedApps::remove(const QString& bundleID)
{
    QSet<QString> snapshot;
    {
        const std::lock_guard lock(m_mutex);
        m_bundleIDs.remove(bundleID);
        snapshot = m_bundleIDs;
    }
    save(snapshot);
}

void ExcludedApps::resetToDefaults()
{
    const QStringList& ids = defaultBundleIDs();
    QSet<QString> fresh(ids.begin(), ids.end());
    {
        const std::lock_guard lock(m_mutex);
        m_bundleIDs = fresh;
    }
    save(fresh);
}

void ExcludedApps::save(const QSet<QString>& bundleIDs)
{
    m_defaults.set(QString::fromLatin1(defaultsKey), sorted(bundleIDs));
}

QStringList ExcludedApps::sorted(const QSet<QString>& bundleIDs)
{
    QStringList list(bundleIDs.begin(), bundleIDs.end());
    // QString's operator< compares UTF-16 code units, not the locale: upper case before lower.
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace plim
