/*
 * Answers names and icons from memory and asks the directory only on a miss. The set of unknown
 * applications is shared, so one failed look-up of either kind makes both methods answer without
 * the directory from then on. nameAndIcon() fills the stores ahead of time through lookUpNext(),
 * which handles one identifier and posts itself for the rest.
 */
#include "app/foundation/AppIconProvider.h"

#include "app/foundation/ApplicationDirectory.h"
#include "platform/Scheduler.h"

#include <QPointer>

namespace plim {

AppIconProvider::AppIconProvider(ApplicationDirectory& directory, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_directory(directory)
    , m_scheduler(scheduler)
{
}

QString AppIconProvider::displayName(const std::optional<QString>& bundleIdentifier, const QString& fallback)
{
    if (!bundleIdentifier || m_unknownApps.contains(*bundleIdentifier)) {
        return fallback;
    }
    if (const auto known = m_names.find(*bundleIdentifier); known != m_names.end()) {
        return known->second;
    }
    const std::optional<QString> url = m_directory.urlForApplication(*bundleIdentifier);
    if (!url) {
        // The identifier is remembered but the fallback is not, so each caller gets its own.
        m_unknownApps.insert(*bundleIdentifier);
        return fallback;
    }
    const QString name = m_directory.displayName(*url);
    m_names.emplace(*bundleIdentifier, name);
    return name;
}

std::optional<QIcon> AppIconProvider::icon(const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier || m_unknownApps.contains(*bundleIdentifier)) {
        return std::nullopt;
    }
    if (const auto cached = m_cache.find(*bundleIdentifier); cached != m_cache.end()) {
        return cached->second.isNull() ? std::nullopt : std::optional<QIcon>(cached->second);
    }
    const std::optional<QString> url = m_directory.urlForApplication(*bundleIdentifier);
    if (!url) {
        m_unknownApps.insert(*bundleIdentifier);
        return std::nullopt;
    }
    const QIcon found = m_directory.icon(*url);
    // A null icon is kept too: it records that the application has none, so the directory is not
    // asked again.
    m_cache.emplace(*bundleIdentifier, found);
    if (found.isNull()) {
        return std::nullopt;
    }
    return found;
}

void AppIconProvider::nameAndIcon(QStringList bundleIdentifiers, std::function<void()> done)
{
    if (bundleIdentifiers.isEmpty()) {
        // Posted even for an empty list, so that done does not run inside the caller's own call.
        if (done) {
            m_scheduler.main().post(std::move(done));
        }
        return;
    }
    lookUpNext(std::move(bundleIdentifiers), std::move(done));
}

void AppIconProvider::lookUpNext(QStringList remaining, std::function<void()> done)
{
    if (remaining.isEmpty()) {
        if (done) {
            done();
        }
        return;
    }
    const QString identifier = remaining.takeFirst();
    if (!m_unknownApps.contains(identifier) && !m_cache.contains(identifier)) {
        icon(identifier);
    }
    // Called only to fill m_names; the result is dropped.
    displayName(identifier, QString());
    // The QPointer turns null if the provider is destroyed before the turn comes; the chain then
    // ends and done is not called. With two identifiers, the caller's turn takes the first, the
    // next turn the second, and the one after runs done.
    m_scheduler.main().post([provider = QPointer<AppIconProvider>(this), remaining = std::move(remaining),
                                done = std::move(done)]() mutable {
        if (provider) {
            provider->lookUpNext(std::move(remaining), std::move(done));
        }
    });
}

} // namespace plim
