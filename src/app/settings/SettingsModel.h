#pragma once

#include "app/control/UpdateController.h"
#include "app/kit/SettingsTab.h"
#include "app/settings/ExcludedAppChoices.h"
#include "app/settings/ShortcutsModel.h"
#include "model/RetentionPolicy.h"
#include "storage/ClipRepository.h"
#include "mouse/ScrollEventTapStatus.h"
#include "security/Permission.h"
#include "mouse/ScrollPreferences.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace plim {

class AppEnvironment;

// The state behind the settings window beside what the settings store holds: the selected tab,
// the history's size, the scroll preferences and the scroll tap's status, the excluded
// applications and the retention policy; and the shortcuts model the Aim & Keys page records
// with. One per process, made with the window.
//
// The scroll preferences and the tap's status are not copies: they are read from the service
// container, which publishes every change, so this window, the menu bar and the tap always show
// the same thing.
//
// Main thread only. `changed` announces every change of what the views read.
class SettingsModel final : public QObject {
    Q_OBJECT
public:
    SettingsModel(AppEnvironment& env, std::function<void()> showGettingStarted, QObject* parent = nullptr);
    ~SettingsModel() override;

    AppEnvironment& env() const { return m_env; }
    ShortcutsModel& shortcuts() { return m_shortcuts; }

    SettingsTab tab() const { return m_tab; }
    void setTab(SettingsTab tab);

    ScrollPreferences scrollPreferences() const;
    // Stores the preferences and hands them to the tap; asks for Accessibility first when
    // reversal is switched on without it.
    void setScrollPreferences(const ScrollPreferences& preferences);
    ScrollEventTapStatus scrollStatus() const;

    // The limits the window lets the user choose: days 1 to 365, items 100 to 50,000 in steps of
    // 500 from 100 (any count in range is kept), media one of the offered sizes or any positive
    // size already stored.
    static constexpr int minimumDays = 1;
    static constexpr int maximumDays = 365;
    static constexpr int minimumItems = 100;
    static constexpr int maximumItems = 50000;
    static constexpr int itemStep = 500;
    static const std::vector<std::int64_t>& mediaLimitChoices();
    // The nearest policy the window accepts: out-of-range days and items are brought into range,
    // and a media limit of 0 or less becomes the default.
    static RetentionPolicy validPolicy(const RetentionPolicy& policy);

    RetentionPolicy retentionPolicy() const { return m_retentionPolicy; }
    // Stored at once (made valid first); the limits apply at the next pruning.
    void setRetentionPolicy(const RetentionPolicy& policy);
    // "Apply Now": prunes to the stored limits, sweeps files no clip names, then refreshes.
    void applyLimitsNow();
    // Clears the history off the main thread, then refreshes; true while a clearing runs.
    void clearHistory(ClipRepository::PinnedClips pinned);
    bool isClearing() const { return m_clearing > 0; }
    const QStringList& excludedBundleIDs() const { return m_excludedBundleIDs; }
    // Reads the list again after someone changed it.
    void reloadExcludedBundleIDs();
    void removeExcludedApp(const QString& bundleID);
    // Puts the built-in list of password managers back.
    void restoreDefaultExcludedApps();
    // What "Add App…" offers: the running applications and the installed ones not yet excluded.
    std::vector<ExcludedAppChoice> excludedAppChoices() const;
    // Adds each identifier to the excluded applications (stored at once; empty ones are skipped,
    // one already there changes nothing) and reads the list again.
    void excludeApplications(const QStringList& bundleIDs);
    // "Add App…": offers the choices through `chooseApplications` and excludes what the user
    // confirmed; a cancel changes nothing.
    void pickExcludedApp();
    // Asks the user to pick among the choices; none when cancelled. Set by the window (a modal
    // chooser); without it "Add App…" does nothing.
    std::function<std::optional<QStringList>(const std::vector<ExcludedAppChoice>&)> chooseApplications;
    // The installed applications, read when "Add App…" is used; the desktop's entries unless
    // replaced.
    std::function<std::vector<DesktopApplicationDirectory::Installed>()> installedApplications;

    std::int64_t clipCount() const { return m_clipCount; }
    std::int64_t mediaBytes() const { return m_mediaBytes; }
    // The history database's schema version, read at the last refresh; none when the read failed
    // or found no number (then the About page leaves its footnote out).
    std::optional<std::int64_t> schemaVersion() const { return m_schemaVersion; }
    // Reads the clip count, media size and schema version again (0 or none when the database
    // fails, silently) and asks for the permissions' state.
    void refresh();

    // The maker's page on what the program stores and never collects.
    static inline const QString privacyPolicyURL = QStringLiteral("https://plim.app/privacy");

    void showGettingStarted() const;

    // The update controller the About and Privacy pages show and drive; none until the program
    // hands it in, which the pages show as updates not configured.
    UpdateController* updates() const { return m_updates; }
    void setUpdates(UpdateController* updates);
    // Opens the permission guide on a permission (the Privacy page's "Set Up…"); set by whoever
    // has the guide.
    std::function<void(Permission)> openPermissionGuide;

signals:
    void changed();
    void tabChanged(plim::SettingsTab tab);
    void updatesChanged();

private:
    AppEnvironment& m_env;
    ShortcutsModel m_shortcuts;
    std::function<void()> m_showGettingStarted;
    QPointer<UpdateController> m_updates;
    SettingsTab m_tab = SettingsTab::plimming;
    RetentionPolicy m_retentionPolicy;
    QStringList m_excludedBundleIDs;
    std::int64_t m_clipCount = 0;
    std::int64_t m_mediaBytes = 0;
    std::optional<std::int64_t> m_schemaVersion;
    int m_clearing = 0;
};

} // namespace plim
