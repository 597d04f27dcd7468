/*
 * Takes the updater from start to install and turns its callbacks into published state. start()
 * accepts the feed, makes this object the updater's delegate and sets a repeating background
 * check. The updater then reports a waiting update through the delegate call, which stores the
 * install callback, changes the state and posts the dialog to the main queue. Work handed to the
 * scheduler or the updater holds a weak reference to m_alive and tests it first, since it may run
 * after the controller is gone.
 */
#include "app/control/UpdateController.h"

#include "app/control/AutomaticUpdateSetting.h"
#include "platform/UpdateFeedAddress.h"

namespace plim {

UpdateController::UpdateController(Scheduler& scheduler, Configuration configuration)
    : m_scheduler(scheduler)
    , m_configuration(std::move(configuration))
{
    // Read here so that installsAutomatically() gives the stored value before start(). Without a
    // setting store the member keeps its default of true until the updater is asked.
    if (m_configuration.setting != nullptr) {
        m_installsAutomatically = m_configuration.setting->automaticDownloads();
    }
}

// Clears the flag first, so that a callback still queued returns before it touches a member;
// present() tests the same flag when its dialog closes. The delegate is taken back only if start()
// had set it.
UpdateController::~UpdateController()
{
    *m_alive = false;
    m_schedule.cancel();
    if (m_started && m_configuration.updater != nullptr) {
        m_configuration.updater->setDelegate(nullptr);
    }
}

std::optional<QUrl> UpdateController::validatedFeedURL(const QString& entry)
{
    return UpdateFeedAddress::accept(entry);
}

QString UpdateController::feedHost() const
{
    return m_feedURL ? m_feedURL->host() : QString();
}

void UpdateController::start()
{
    if (m_started) {
        return;
    }
    m_feedURL = validatedFeedURL(m_configuration.feedEntry);
    Updater* updater = m_configuration.updater;
    // Without a valid feed or an updater the state stays notConfigured and m_started stays false.
    // The address is cleared so that feedHost() is empty in both cases.
    if (!m_feedURL || updater == nullptr) {
        m_feedURL.reset();
        return;
    }
    m_started = true;
    // The delegate goes in before the updater starts, so that nothing it reports while starting is
    // lost.
    updater->setDelegate(this);
    updater->startUpdater();
    setState(State::idle());
    setInstallsAutomaticallyValue(readAutomaticSetting());
    std::weak_ptr<bool> alive = m_alive;
    m_canCheckObservation = updater->observeCanCheckForUpdates([this, alive](bool canCheck) {
        if (alive.lock() && *alive.lock()) {
            setCanCheck(canCheck);
        }
    });
    if (updater->automaticallyChecksForUpdates()) {
        updater->checkInBackground();
    }
    // The schedule runs whatever the setting was at start: each turn asks it again, so checks
    // turned on later are made too.
    m_schedule = m_scheduler.main().repeat(checkInterval, 60, [this, alive] {
        if (alive.lock() && *alive.lock() && m_configuration.updater->automaticallyChecksForUpdates()) {
            m_configuration.updater->checkInBackground();
        }
    });
}

// The setting store wins over the updater, and the last known value stands in when there is
// neither. setInstallsAutomatically() picks its target in the same order, so it reads back from
// the store it wrote to.
bool UpdateController::readAutomaticSetting() const
{
    if (m_configuration.setting != nullptr) {
        return m_configuration.setting->automaticDownloads();
    }
    if (m_configuration.updater != nullptr) {
        return m_configuration.updater->automaticallyDownloadsUpdates();
    }
    return m_installsAutomatically;
}

void UpdateController::setInstallsAutomatically(bool on)
{
    if (m_configuration.setting != nullptr) {
        m_configuration.setting->setAutomaticDownloads(on);
    } else if (m_configuration.updater != nullptr) {
        m_configuration.updater->setAutomaticallyDownloadsUpdates(on);
    }
    setInstallsAutomaticallyValue(readAutomaticSetting());
}

void UpdateController::checkForUpdates()
{
    if (m_state.kind == State::Kind::notConfigured || m_configuration.updater == nullptr) {
        return;
    }
    m_configuration.updater->checkForUpdates();
}

// The callback is tested as well as the state, since installNow() calls it without a further
// check.
bool UpdateController::canInstallNow() const
{
    return m_state.kind == State::Kind::readyToInstall && bool(m_installNow);
}

void UpdateController::installNow()
{
    if (canInstallNow()) {
        m_installNow(m_state.version);
    }
}

// Callback and notes are stored before the state changes, because a slot on stateChanged may ask
// canInstallNow() at once. The earlier notes are dropped first, so an update whose link is missing
// or not https has none.
void UpdateController::updateWillInstallOnQuit(const UpdateItem& item, UpdateInstallNow installNow)
{
    m_installNow = std::move(installNow);
    m_readyNotes.reset();
    if (item.releaseNotesURL && item.releaseNotesURL->scheme() == QStringLiteral("https")) {
        m_readyNotes = item.releaseNotesURL;
    }
    setState(State::readyToInstall(item.displayVersion));
    announceReady(item.displayVersion, item.versionString, m_readyNotes);
}

void UpdateController::updateCycleAborted(const QString&)
{
    // The reason is the updater's to tell; a ready update stays ready.
    if (m_state.kind != State::Kind::readyToInstall) {
        m_installNow = nullptr;
    }
}

// Announces a build once, keyed by versionString. The notes are copied into the closure, as
// m_readyNotes may change before the posted turn runs.
void UpdateController::announceReady(
    const QString& displayVersion, const QString& versionString, const std::optional<QUrl>& notes)
{
    if (m_announcedBuilds.contains(versionString)) {
        return;
    }
    m_announcedBuilds.insert(versionString);
    std::weak_ptr<bool> alive = m_alive;
    m_scheduler.main().post([this, alive, displayVersion, kept = notes] {
        if (!alive.lock() || !*alive.lock()) {
            return;
        }
        present(displayVersion, kept);
    });
}

// Drops the offer if a dialog is open, the state has moved to another version, or this display
// version was shown before. Two builds with one display version are thus announced twice but shown
// once.
void UpdateController::present(const QString& displayVersion, const std::optional<QUrl>& notes)
{
    if (m_isPresentingReadyDialog || m_state != State::readyToInstall(displayVersion)
        || !m_configuration.presentReady || m_presentedVersions.contains(displayVersion)) {
        return;
    }
    // Set before the call, because a modal dialog can run the event loop and let another posted
    // offer reach this method.
    m_isPresentingReadyDialog = true;
    m_presentedVersions.insert(displayVersion);
    std::weak_ptr<bool> alive = m_alive;
    const bool restart = m_configuration.presentReady(displayVersion, notes);
    // The controller may be destroyed while the dialog is open, so no member is touched before
    // this test.
    if (!alive.lock() || !*alive.lock()) {
        return;
    }
    m_isPresentingReadyDialog = false;
    if (!restart || !m_installNow) {
        return;
    }
    // The install goes ahead only for the version the user was shown. A newer one that became
    // ready while the dialog was open is offered in a dialog of its own.
    if (!m_installNow(displayVersion) && m_state.kind == State::Kind::readyToInstall
        && m_state.version != displayVersion) {
        // Say 1.2 became ready while 1.1 was on screen: its own offer was dropped by the dialog
        // flag, and its build is already marked as announced. This post is what brings it up
        // again.
        const QString newer = m_state.version;
        m_scheduler.main().post([this, alive, newer] {
            if (alive.lock() && *alive.lock()) {
                present(newer, m_readyNotes);
            }
        });
    }
}

void UpdateController::setState(const State& state)
{
    if (m_state == state) {
        return;
    }
    m_state = state;
    emit stateChanged(m_state);
}

void UpdateController::setCanCheck(bool canCheck)
{
    if (m_canCheckForUpdates == canCheck) {
        return;
    }
    m_canCheckForUpdates = canCheck;
    emit canCheckForUpdatesChanged(canCheck);
}

void UpdateController::setInstallsAutomaticallyValue(bool on)
{
    if (m_installsAutomatically == on) {
        return;
    }
    m_installsAutomatically = on;
    emit installsAutomaticallyChanged(on);
}

} // namespace plim
