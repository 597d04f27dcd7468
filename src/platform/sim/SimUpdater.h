#pragma once

#include "platform/Updater.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace plim {
class Scheduler;
}

namespace plim::sim {

// The updater of the simulated desktop, scripted by tests: it counts starts and checks, holds
// the automatic settings (the download setting can be made to refuse changes, as a store the
// user cannot write), and plays the updater's reports: `reportReady` hands the delegate an
// install action that records the version it was asked for and installs only the update that
// waits now; `reportAborted` an aborted cycle. Can-check values reach observers on the main
// queue of the given scheduler. Main thread only.
class SimUpdater final : public Updater {
public:
    explicit SimUpdater(Scheduler& scheduler);
    ~SimUpdater() override;
    SimUpdater(const SimUpdater&) = delete;
    SimUpdater& operator=(const SimUpdater&) = delete;

    void setDelegate(UpdaterDelegate* delegate) override { m_delegate = delegate; }
    void startUpdater() override { ++m_starts; }
    void checkForUpdates() override { ++m_userChecks; }
    void checkInBackground() override { ++m_backgroundChecks; }
    bool canCheckForUpdates() const override { return m_canCheck; }
    ObserverToken observeCanCheckForUpdates(std::function<void(bool)> observer) override;
    bool automaticallyChecksForUpdates() const override { return m_automaticChecks; }
    bool automaticallyDownloadsUpdates() const override { return m_automaticDownloads; }
    void setAutomaticallyDownloadsUpdates(bool on) override;

    // Scripting.
    void setCanCheckForUpdates(bool value);
    void setAutomaticallyChecks(bool on) { m_automaticChecks = on; }
    void setAutomaticDownloadsRefuseChanges(bool refuse) { m_refuseDownloadChanges = refuse; }
    // An update is downloaded and checked: the delegate hears of it with an install action.
    void reportReady(const UpdateItem& item);
    void reportAborted(const QString& reason);

    int starts() const { return m_starts; }
    int userChecks() const { return m_userChecks; }
    int backgroundChecks() const { return m_backgroundChecks; }
    // The display versions that were installed, in order; the versions asked for by an install
    // action that no longer matched what waited are in `refusedInstalls`.
    const QStringList& installs() const { return m_installs; }
    const QStringList& refusedInstalls() const { return m_refusedInstalls; }

private:
    Scheduler& m_scheduler;
    UpdaterDelegate* m_delegate = nullptr;
    bool m_canCheck = false;
    bool m_automaticChecks = true;
    bool m_automaticDownloads = true;
    bool m_refuseDownloadChanges = false;
    int m_starts = 0;
    int m_userChecks = 0;
    int m_backgroundChecks = 0;
    std::optional<UpdateItem> m_waiting;
    QStringList m_installs;
    QStringList m_refusedInstalls;
    std::vector<std::shared_ptr<std::function<void(bool)>>> m_observers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim::sim
