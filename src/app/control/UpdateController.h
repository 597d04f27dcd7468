#pragma once

#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"
#include "platform/Updater.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AutomaticUpdateSetting;

// The program's one link to its updater: decides whether updates are configured at all, starts
// the updater, publishes the update state for the status popover and the settings panes, mirrors
// whether a check can start and the automatic-install setting, and offers a downloaded update
// once in the update-ready dialog (installing it at once on "Update & restart").
//
// Checks run at `start()` (when the updater checks on its own) and every 6 hours after, on the
// scheduler's main queue. The dialog is never shown from inside an updater call: it is posted
// to the main queue, and no second dialog opens while one is on screen.
//
// Main thread only. The scheduler and the updater must outlive the controller.
class UpdateController final : public QObject, private UpdaterDelegate {
    Q_OBJECT
public:
    struct State {
        enum class Kind { readyToInstall, notConfigured, idle };
        Kind kind = Kind::notConfigured;
        // The display version of the update that waits; empty unless readyToInstall.
        QString version;

        static State readyToInstall(const QString& version) { return { Kind::readyToInstall, version }; }
        static State notConfigured() { return { Kind::notConfigured, {} }; }
        static State idle() { return { Kind::idle, {} }; }
        bool operator==(const State&) const = default;
    };

    // Shows a ready update (its display version and release-notes link) and answers whether the
    // user wants it installed now. Runs modally on the main thread.
    using PresentReady = std::function<bool(const QString& version, const std::optional<QUrl>& releaseNotesURL)>;

    struct Configuration {
        // The build's update-feed entry, as written; an unacceptable one means no updates.
        QString feedEntry;
        // The updater; none when the build has no feed or no key to check it with.
        Updater* updater = nullptr;
        PresentReady presentReady;
        // Stands in for the updater as the store of the automatic-install setting.
        AutomaticUpdateSetting* setting = nullptr;
    };

    static constexpr double checkInterval = 6 * 60 * 60;

    UpdateController(Scheduler& scheduler, Configuration configuration);
    ~UpdateController() override;
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // The feed entry checked: https, or http to 127.0.0.1 or localhost, spaces and tabs trimmed.
    static std::optional<QUrl> validatedFeedURL(const QString& entry);

    // Once, after launching has finished.
    void start();

    State state() const { return m_state; }
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }
    bool installsAutomatically() const { return m_installsAutomatically; }
    // The host of the configured feed, for the texts that name the update server; empty while
    // not configured.
    QString feedHost() const;

    // Writes the automatic-install setting and publishes the value the store reads back.
    void setInstallsAutomatically(bool on);
    // The check the About pane and the popover start ("Check for Updates…"); the updater tells
    // the outcome itself. Nothing while not configured.
    void checkForUpdates();
    // Whether an update waits that `installNow` would install.
    bool canInstallNow() const;
    // Installs the waiting update now and restarts, only if it is still the version the state
    // shows (which is what the user saw); nothing otherwise.
    void installNow();

signals:
    void stateChanged(const plim::UpdateController::State& state);
    void canCheckForUpdatesChanged(bool canCheck);
    void installsAutomaticallyChanged(bool installsAutomatically);

private:
    void updateWillInstallOnQuit(const UpdateItem& item, UpdateInstallNow installNow) override;
    void updateCycleAborted(const QString& reason) override;

    void setState(const State& state);
    void setCanCheck(bool canCheck);
    void setInstallsAutomaticallyValue(bool on);
    bool readAutomaticSetting() const;
    void announceReady(const QString& displayVersion, const QString& versionString, const std::optional<QUrl>& notes);
    void present(const QString& displayVersion, const std::optional<QUrl>& notes);

    Scheduler& m_scheduler;
    Configuration m_configuration;
    std::optional<QUrl> m_feedURL;
    State m_state;
    bool m_canCheckForUpdates = false;
    bool m_installsAutomatically = true;
    UpdateInstallNow m_installNow;
    // The release notes of the update that waits, when https.
    std::optional<QUrl> m_readyNotes;
    QSet<QString> m_announcedBuilds;
    // Display versions already shown in the dialog: an offer that arrives twice is shown once.
    QSet<QString> m_presentedVersions;
    bool m_isPresentingReadyDialog = false;
    bool m_started = false;
    ObserverToken m_canCheckObservation;
    TaskHandle m_schedule;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
