/*
 * Runs the guide as a state machine: a state is either a step for one permission or the finish
 * page, and the flow functions compute the next one from the missing and skipped sets. start()
 * picks the first state, then change notices, and a poll where needed, call checkStatus(). A
 * granted step stays for a dwell time before dwellElapsed() moves on, and enter() is the common
 * way into a new step. Changes to the shown fields emit changed(), and stop() ends the notices and
 * timers. Delayed callbacks hold a weak pointer to m_self and do nothing once the model is gone.
 */
#include "app/onboarding/PermissionGuideModel.h"

#include "app/foundation/AppSettings.h"
#include "platform/Clock.h"
#include "security/PermissionGuideAccess.h"

#include <algorithm>

namespace plim {

namespace {

using WeakModel = std::weak_ptr<PermissionGuideModel*>;

// Returns a copy, so callers may keep using the step after m_state has been reassigned.
std::optional<PermissionGuideFlow::Step> stepOf(const PermissionGuideFlow::State& state)
{
    if (const auto* step = std::get_if<PermissionGuideFlow::Step>(&state)) {
        return *step;
    }
    return std::nullopt;
}

} // namespace

PermissionGuideModel::PermissionGuideModel(Facilities facilities, Actions actions)
    : m_permissions(facilities.permissions)
    , m_settings(facilities.settings)
    , m_scheduler(facilities.scheduler)
    , m_clock(facilities.clock)
    , m_actions(std::move(actions))
    , m_since(facilities.clock.now())
    , m_self(std::make_shared<PermissionGuideModel*>(this))
{
}

PermissionGuideModel::~PermissionGuideModel()
{
    // Expired before anything is cancelled, so a callback already queued finds no model.
    m_self.reset();
    m_changes.reset();
    m_poll.cancel();
    m_hintTimer.cancel();
    m_dwell.cancel();
}

// Emits only on a real difference. Methods that assign several fields emit in between, so a
// directly connected listener can see the first fields new and the later ones still old.
template <typename T> void PermissionGuideModel::assign(T& field, const T& value)
{
    if (field == value) {
        return;
    }
    field = value;
    emit changed();
}

// Runs the method later on the main queue; the caller keeps the returned handle to cancel it.
TaskHandle PermissionGuideModel::after(double seconds, void (PermissionGuideModel::*method)())
{
    const WeakModel weak = m_self;
    return m_scheduler.main().postAfter(seconds, [weak, method] {
        if (const auto self = weak.lock()) {
            ((*self)->*method)();
        }
    });
}

void PermissionGuideModel::setDock(PermissionGuideFlow::Dock dock)
{
    assign(m_dock, dock);
}

void PermissionGuideModel::setContinuesToTour(bool continues)
{
    assign(m_continuesToTour, continues);
}

void PermissionGuideModel::setState(const State& state)
{
    assign(m_state, state);
}

void PermissionGuideModel::setMissing(const PermissionSet& missing, bool always)
{
    // With `always`, changed() is emitted even when the set is the same as before.
    if (m_missing == missing && !always) {
        return;
    }
    // Worked out before m_missing is overwritten. Gaining accessibility while the guide runs
    // starts a new scan of the applications.
    const bool accessibilityCameOn
        = m_missing.contains(Permission::accessibility) && !missing.contains(Permission::accessibility);
    m_missing = missing;
    emit changed();
    if (accessibilityCameOn && m_running) {
        scanApplications();
    }
}

void PermissionGuideModel::scanApplications()
{
    if (!m_actions.scanApplications) {
        return;
    }
    // Each scan takes a new number, and a report is kept only if its number is still the latest;
    // when scan 2 starts before scan 1 answers, the answer of scan 1 is dropped.
    const std::uint64_t generation = ++m_scanGeneration;
    const WeakModel weak = m_self;
    m_actions.scanApplications([weak, generation](UnreadableApplications::Report report) {
        if (const auto self = weak.lock(); self && (*self)->m_scanGeneration == generation) {
            (*self)->assign((*self)->m_unreadable, report);
        }
    });
}

PermissionSet PermissionGuideModel::currentlyMissing()
{
    // Refreshed first, so the statuses read below belong to this moment. Any status other than
    // granted counts as missing.
    m_permissions.refresh();
    PermissionSet missing;
    for (const Permission permission : PermissionGuideFlow::order) {
        if (m_permissions.status(permission) != PermissionStatus::granted) {
            missing.insert(permission);
        }
    }
    return missing;
}

void PermissionGuideModel::start(std::optional<Permission> focus)
{
    m_running = true;
    setMissing(currentlyMissing());
    if (!m_missing.contains(Permission::accessibility)) {
        scanApplications();
    }
    assign(m_skipped, PermissionSet {});
    assign(m_needsRestart, false);
    assign(m_resetMessage, std::optional<QString>());
    assign(m_asksFirstRunChoice, m_settings.historyConsent() == HistoryConsent::undecided);
    // Depends on the line above: opening at login is offered only together with an undecided
    // history choice.
    assign(m_offersLaunchAtLogin, m_asksFirstRunChoice && m_settings.offersLaunchAtLogin());
    // The starting point that checkStatus() compares with when it decides whether a restart is
    // needed.
    m_screenRecordingWasOn = !m_missing.contains(Permission::screenRecording);

    const State first = PermissionGuideFlow::initialState(focus, m_missing);
    enter(first);
    // enter() opens a settings page only for a step, so the finish page has its page opened here:
    // the focus if given, otherwise accessibility.
    if (std::holds_alternative<PermissionGuideFlow::Done>(first)) {
        m_permissions.openSettings(focus.value_or(Permission::accessibility));
    }

    const WeakModel weak = m_self;
    // Looked at on a later turn: the change may be announced from inside a refresh of our own.
    m_changes = m_permissions.observeChanges([weak, &scheduler = m_scheduler] {
        scheduler.main().post([weak] {
            if (const auto self = weak.lock(); self && (*self)->m_running) {
                (*self)->checkStatus();
            }
        });
    });
    // start() may run again on an open guide, so the earlier poll is dropped before a new one is
    // made.
    m_poll.cancel();
    m_poll = TaskHandle {};
    if (needsPolling()) {
        m_poll = m_scheduler.main().repeat(PermissionGuideFlow::pollInterval, 0, [weak] {
            if (const auto self = weak.lock()) {
                (*self)->checkStatus();
            }
        });
    }
}

// One permission that can be withheld and does not announce its changes is enough to need the
// poll.
bool PermissionGuideModel::needsPolling() const
{
    for (const Permission permission : PermissionGuideFlow::order) {
        if (m_permissions.canWithhold(permission) && !m_permissions.announcesChanges(permission)) {
            return true;
        }
    }
    return false;
}

// The finish page has no step and so counts as polled.
PermissionGuideFlow::Awareness PermissionGuideModel::awarenessOf(const State& state) const
{
    const auto step = stepOf(state);
    return step && m_permissions.announcesChanges(step->permission) ? PermissionGuideFlow::Awareness::announced
                                                                    : PermissionGuideFlow::Awareness::polled;
}

void PermissionGuideModel::enter(const State& state)
{
    // A dwell left from the previous step must not advance the new one.
    m_dwell.cancel();
    m_dwell = TaskHandle {};
    setState(state);
    if (const auto step = stepOf(state)) {
        // The hints are timed from this moment, so each step entered starts its instruction
        // afresh.
        m_since = m_clock.now();
        assign(m_isDragging, false);
        m_permissions.openSettings(step->permission);
        // Read again after the page was opened: if the step already shows as granted,
        // updateDwell() starts its dwell at once.
        setMissing(currentlyMissing());
        setState(PermissionGuideFlow::refreshed(state, m_missing, {}));
        updateDwell();
    }
    refreshInstruction();
}

void PermissionGuideModel::checkStatus()
{
    setMissing(currentlyMissing());
    // Only ever raised here; it stays set until the next start(), even if later readings differ.
    if (PermissionGuideFlow::needsRestart(m_screenRecordingWasOn, m_missing)) {
        assign(m_needsRestart, true);
    }
    const State current = PermissionGuideFlow::refreshed(m_state, m_missing, m_skipped);
    if (current != m_state) {
        if (std::holds_alternative<PermissionGuideFlow::Done>(m_state)) {
            // A permission lost while the finish page showed: its step comes back.
            enter(current);
        } else {
            // A change within the steps updates the state in place, without opening the settings
            // page again as enter() would.
            setState(current);
            updateDwell();
        }
    }
    refreshInstruction();
}

void PermissionGuideModel::updateDwell()
{
    const auto step = stepOf(m_state);
    if (step && step->granted) {
        // A dwell already running is left alone, otherwise each poll would push its end further
        // away.
        if (!m_dwell.isValid()) {
            m_dwell = after(PermissionGuideFlow::grantedDwell, &PermissionGuideModel::dwellElapsed);
        }
        return;
    }
    // The grant went away before the dwell ended, so the step must not advance.
    m_dwell.cancel();
    m_dwell = TaskHandle {};
}

void PermissionGuideModel::dwellElapsed()
{
    // The timer has fired, and an empty handle lets updateDwell() arm a new one.
    m_dwell = TaskHandle {};
    // The statuses are read once more before moving on, since the grant may have been withdrawn
    // during the dwell.
    setMissing(currentlyMissing(), true);
    setState(PermissionGuideFlow::refreshed(m_state, m_missing, m_skipped));
    const State next = PermissionGuideFlow::advanceState(m_state, m_missing, m_skipped);
    // Nowhere to move on to: the step stays and only its instruction is brought up to date.
    if (next == m_state) {
        refreshInstruction();
        return;
    }
    enter(next);
}

void PermissionGuideModel::refreshInstruction()
{
    // One reading of the clock serves both the instruction and the time of its next change, so the
    // two agree.
    const Date now = m_clock.now();
    const PermissionGuideFlow::Awareness awareness = awarenessOf(m_state);
    assign(m_instruction, PermissionGuideFlow::instruction(m_state, m_missing, m_skipped, m_since, now, awareness));
    m_hintTimer.cancel();
    m_hintTimer = TaskHandle {};
    if (const auto next = PermissionGuideFlow::nextInstructionChange(m_state, m_since, now, awareness)) {
        // A change time already past still waits a moment, so the timer cannot spin.
        const double delay = std::max(next->secondsSince(now), minimumHintDelay);
        m_hintTimer = after(delay, &PermissionGuideModel::refreshInstruction);
    }
}

void PermissionGuideModel::stop()
{
    // Makes a status check already posted by a change notice do nothing. The state and the missing
    // set are left as they are.
    m_running = false;
    m_changes.reset();
    for (TaskHandle* timer : { &m_poll, &m_hintTimer, &m_dwell }) {
        timer->cancel();
        *timer = TaskHandle {};
    }
    assign(m_isDragging, false);
}

void PermissionGuideModel::request()
{
    if (const auto step = stepOf(m_state)) {
        // The answer is not used: the check below reads the state the desktop is in now.
        m_permissions.request(step->permission);
        checkStatus();
    }
}

void PermissionGuideModel::skip()
{
    // Checked first, because the permission may have been granted just before the click. Only a
    // screen recording step still not granted can be skipped; otherwise nothing more happens.
    checkStatus();
    if (m_state == State(PermissionGuideFlow::Step { Permission::screenRecording, false })) {
        PermissionSet skipped = m_skipped;
        skipped.insert(Permission::screenRecording);
        assign(m_skipped, skipped);
        enter(PermissionGuideFlow::advance(Permission::screenRecording, m_missing, m_skipped));
    }
}

void PermissionGuideModel::quitAndReopen()
{
    checkStatus();
    // On a step its settings page is opened and the completion is not told; on the finish page the
    // completion hears true. The relaunch follows in both cases, if there is such an action.
    if (const auto step = stepOf(m_state)) {
        m_permissions.openSettings(step->permission);
    } else if (auto complete = onComplete) {
        complete(true);
    }
    if (m_actions.relaunch) {
        m_actions.relaunch();
    }
}

void PermissionGuideModel::resetEntry()
{
    if (m_resetting) {
        return;
    }
    // Must be set before resetFinished() can run, which ignores a result while no reset is in
    // progress.
    assign(m_resetting, true);
    const std::uint64_t generation = ++m_resetGeneration;
    if (!m_actions.reset) {
        resetFinished(generation,
            ResetResult { ResetResult::Kind::failed, QStringLiteral("this desktop has no accessibility switch") });
        return;
    }
    const WeakModel weak = m_self;
    // The switch is the session's: a hung bus must not hang the guide, so the answer is waited
    // for on the main queue's own time and given up after resetTimeout.
    m_scheduler.main().postAfter(resetTimeout, [weak, generation] {
        if (const auto self = weak.lock()) {
            (*self)->resetFinished(generation, std::nullopt);
        }
    });
    m_actions.reset([weak, generation](ResetResult result) {
        if (const auto self = weak.lock()) {
            (*self)->resetFinished(generation, result);
        }
    });
}

void PermissionGuideModel::resetFinished(std::uint64_t generation, const std::optional<ResetResult>& result)
{
    // The answer and the timeout both arrive here, and the first one settles the reset. A timeout
    // left from reset 1 that fires during reset 2 carries the old number and is ignored.
    if (generation != m_resetGeneration || !m_resetting) {
        return;
    }
    assign(m_resetting, false);
    QString message;
    // No result at all means the timeout came first.
    if (!result) {
        message = resetTimedOutMessage;
    } else if (result->kind == ResetResult::Kind::done) {
        message = resetDoneMessage;
    } else {
        message = QStringLiteral("Couldn't reset: ") + result->reason;
    }
    assign(m_resetMessage, std::optional<QString>(message));
    // Whatever the outcome, the guide returns to the accessibility step; enter() reads the real
    // status, so false is only the starting value.
    enter(PermissionGuideFlow::Step { Permission::accessibility, false });
}

void PermissionGuideModel::resolveFirstRunChoice(bool keepHistory, bool openAtLogin)
{
    // A wish to open at login counts only if it was offered, so this must come before the offer is
    // cleared below.
    m_settings.resolveConsent(keepHistory, openAtLogin && m_offersLaunchAtLogin);
    assign(m_asksFirstRunChoice, false);
    assign(m_offersLaunchAtLogin, false);
    // With a restart due the guide stays on its page instead of finishing.
    if (m_needsRestart) {
        return;
    }
    finish();
}

void PermissionGuideModel::dragBegan()
{
    assign(m_isDragging, true);
}

void PermissionGuideModel::dragEnded()
{
    assign(m_isDragging, false);
    // The wait for the next hint is counted from the end of the drag.
    m_since = m_clock.now();
    checkStatus();
    refreshInstruction();
}

void PermissionGuideModel::finish()
{
    // A permission lost in the meantime takes the state off the finish page, and then nothing is
    // completed.
    checkStatus();
    if (std::holds_alternative<PermissionGuideFlow::Done>(m_state)) {
        stop();
        // Called through a copy, after the timers have stopped, so the callback may replace
        // onComplete.
        if (auto complete = onComplete) {
            complete(false);
        }
    }
}

} // namespace plim
