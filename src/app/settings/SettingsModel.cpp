/*
 * Gives the settings pages one object to read from and write through. Scroll preferences and
 * status are fetched from the environment on each call, while the retention policy, excluded
 * applications and history figures are copies that must be reloaded after a change. Writers pass
 * the new value to the owning service and then announce it, and background work ends in refresh()
 * if the model still exists.
 */
#include "app/settings/SettingsModel.h"

#include "app/control/AppEnvironment.h"
#include "app/control/UpdateController.h"
#include "platform/Clock.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

namespace plim {

// Only the policy and the excluded list are read here. The clip count, media size and schema
// version stay at 0 or none until the first refresh().
SettingsModel::SettingsModel(AppEnvironment& env, std::function<void()> showGettingStarted, QObject* parent)
    : QObject(parent)
    , m_env(env)
    , m_shortcuts(env.settings(), env.hotkeys(), env.platform().defaults, env.platform().eventSystem,
          env.platform().hotKeys)
    , m_showGettingStarted(std::move(showGettingStarted))
    , m_retentionPolicy(env.retention().policy())
    , m_excludedBundleIDs(env.excludedApps().bundleIDs())
{
    installedApplications = [] {
        return DesktopApplicationDirectory::makeDefault().installedApplications(QLocale().name());
    };
    // Changes made elsewhere, such as in the environment or the shortcuts model, reach the pages
    // through the same changed signal as the model's own.
    connect(&m_env, &AppEnvironment::scrollPreferencesChanged, this, &SettingsModel::changed);
    connect(&m_env, &AppEnvironment::scrollStatusChanged, this, &SettingsModel::changed);
    connect(&m_env.permissions(), &PermissionManager::accessibilityChanged, this, &SettingsModel::changed);
    connect(&m_shortcuts, &ShortcutsModel::changed, this, &SettingsModel::changed);
}

SettingsModel::~SettingsModel() = default;

void SettingsModel::setTab(SettingsTab tab)
{
    if (tab == m_tab) {
        return;
    }
    // Stored before either signal, so listeners that call tab() already get the new one.
    m_tab = tab;
    emit tabChanged(tab);
    emit changed();
}

ScrollPreferences SettingsModel::scrollPreferences() const
{
    return m_env.scrollPreferences();
}

void SettingsModel::setScrollPreferences(const ScrollPreferences& preferences)
{
    // Reversal sets the devices' own scroll direction, which needs no Accessibility.
    m_env.setScrollPreferences(preferences);
}

ScrollEventTapStatus SettingsModel::scrollStatus() const
{
    return m_env.scrollStatus();
}

const std::vector<std::int64_t>& SettingsModel::mediaLimitChoices()
{
    static const std::vector<std::int64_t> choices = [] {
        std::vector<std::int64_t> bytes;
        for (const std::int64_t mebibytes : { 512, 1024, 2048, 5120, 10240 }) {
            // The factor is 64-bit, which the largest choice needs: 10240 * 1,048,576 =
            // 10,737,418,240 does not fit in 32 bits.
            bytes.push_back(mebibytes * 1'048'576);
        }
        return bytes;
    }();
    return choices;
}

// For example, 0 days becomes 1, 400 days becomes 365 and 60,000 items becomes 50,000. A positive
// media limit is kept even when it is not among the offered choices.
RetentionPolicy SettingsModel::validPolicy(const RetentionPolicy& policy)
{
    RetentionPolicy valid = policy;
    valid.maxAgeDays = std::clamp(policy.maxAgeDays, minimumDays, maximumDays);
    valid.maxUnpinnedCount = std::clamp(policy.maxUnpinnedCount, minimumItems, maximumItems);
    if (policy.maxMediaBytes <= 0) {
        valid.maxMediaBytes = RetentionPolicy::defaultPolicy().maxMediaBytes;
    }
    return valid;
}

void SettingsModel::setRetentionPolicy(const RetentionPolicy& policy)
{
    m_retentionPolicy = validPolicy(policy);
    m_env.retention().setPolicy(m_retentionPolicy);
    emit changed();
}

void SettingsModel::applyLimitsNow()
{
    // The callbacks may run after the window's model is gone, so they hold a guarded pointer. The
    // sweep starts only once pruning has finished, so it also finds files whose clips were just
    // pruned, and the figures are read last.
    const QPointer<SettingsModel> self(this);
    RetentionService& retention = m_env.retention();
    retention.prune(m_env.platform().clock.now(), [self, &retention](ClipRepository::PruneResult) {
        if (!self) {
            return;
        }
        retention.sweepOrphans([self](int) {
            if (self) {
                self->refresh();
            }
        });
    });
}

void SettingsModel::clearHistory(ClipRepository::PinnedClips pinned)
{
    // A count, not a flag, so overlapping clearings keep isClearing() true until the last one
    // ends. It drops before refresh(), whose changed signal then shows the finished state.
    ++m_clearing;
    emit changed();
    const QPointer<SettingsModel> self(this);
    m_env.clearHistoryInBackground(pinned, [self] {
        if (self) {
            --self->m_clearing;
            self->refresh();
        }
    });
}

void SettingsModel::removeExcludedApp(const QString& bundleID)
{
    m_env.excludedApps().remove(bundleID);
    reloadExcludedBundleIDs();
}

void SettingsModel::restoreDefaultExcludedApps()
{
    m_env.excludedApps().resetToDefaults();
    reloadExcludedBundleIDs();
}

void SettingsModel::reloadExcludedBundleIDs()
{
    m_excludedBundleIDs = m_env.excludedApps().bundleIDs();
    emit changed();
}

std::vector<ExcludedAppChoice> SettingsModel::excludedAppChoices() const
{
    // The qualifier is needed because this method's name hides the free function.
    return plim::excludedAppChoices(m_env.platform().workspace.runningApplications(),
        installedApplications ? installedApplications() : std::vector<DesktopApplicationDirectory::Installed> {},
        m_env.excludedApps().bundleIDs());
}

void SettingsModel::excludeApplications(const QStringList& bundleIDs)
{
    // Blank identifiers are skipped, and the list is reloaded once after the loop, so several
    // additions cause one changed signal from here.
    for (const QString& id : bundleIDs) {
        if (!id.trimmed().isEmpty()) {
            m_env.excludedApps().add(id);
        }
    }
    reloadExcludedBundleIDs();
}

void SettingsModel::pickExcludedApp()
{
    if (!chooseApplications) {
        return;
    }
    const std::optional<QStringList> chosen = chooseApplications(excludedAppChoices());
    // No value means the user cancelled. A confirmed empty list adds nothing but still reloads.
    if (chosen) {
        excludeApplications(*chosen);
    }
}

// Each read has its own try block, so one failure resets only its own figure and the others still
// update.
void SettingsModel::refresh()
{
    try {
        m_clipCount = m_env.repository().count();
    } catch (const std::exception&) {
        m_clipCount = 0;
    }
    try {
        m_mediaBytes = m_env.repository().totalAssetBytes();
    } catch (const std::exception&) {
        m_mediaBytes = 0;
    }
    try {
        m_schemaVersion = m_env.database().schemaVersion();
    } catch (const std::exception&) {
        m_schemaVersion = std::nullopt;
    }
    m_env.permissions().refresh();
    emit changed();
}

void SettingsModel::setUpdates(UpdateController* updates)
{
    if (m_updates == updates) {
        return;
    }
    // Held through a QPointer, so updates() returns null once the controller is destroyed. That
    // destruction emits no updatesChanged from here.
    m_updates = updates;
    emit updatesChanged();
}

void SettingsModel::showGettingStarted() const
{
    if (m_showGettingStarted) {
        m_showGettingStarted();
    }
}

} // namespace plim
