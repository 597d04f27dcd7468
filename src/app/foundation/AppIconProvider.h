#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <set>

namespace plim {

class ApplicationDirectory;
class Scheduler;

// Display names and icons of applications by bundle identifier, asked of the application
// directory once per identifier and remembered; identifiers that no installed application has are
// remembered too, for as long as the program runs. One instance, owned by the application's
// environment. Main thread only.
class AppIconProvider : public QObject {
    Q_OBJECT
public:
    AppIconProvider(ApplicationDirectory& directory, Scheduler& scheduler, QObject* parent = nullptr);

    // The application's name, or `fallback` without an identifier or an installed application.
    QString displayName(const std::optional<QString>& bundleIdentifier, const QString& fallback);
    // The application's icon; none without an identifier or an installed application.
    std::optional<QIcon> icon(const std::optional<QString>& bundleIdentifier);
    // Looks up icon and name of each identifier in turn, one per turn of the main queue, so a
    // long list does not hold up the interface; `done` runs on a later turn, after the last.
    void nameAndIcon(QStringList bundleIdentifiers, std::function<void()> done = {});

    bool isUnknown(const QString& bundleIdentifier) const { return m_unknownApps.contains(bundleIdentifier); }
    // Whether the icon was looked up already (found or not): asking again costs nothing.
    bool isCached(const QString& bundleIdentifier) const
    {
        return m_cache.contains(bundleIdentifier) || isUnknown(bundleIdentifier);
    }

private:
    void lookUpNext(QStringList remaining, std::function<void()> done);

    ApplicationDirectory& m_directory;
    Scheduler& m_scheduler;
    std::map<QString, QIcon> m_cache;
    std::map<QString, QString> m_names;
    std::set<QString> m_unknownApps;
};

} // namespace plim
