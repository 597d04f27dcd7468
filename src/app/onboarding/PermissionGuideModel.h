#pragma once

#include "app/onboarding/UnreadableApplications.h"
#include "model/Date.h"
#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"
#include "security/Permission.h"
#include "security/PermissionGuideAccess.h"
#include "security/PermissionGuideFlow.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AppSettings;
class Clock;

// The state of the permission guide and its clock: which step shows, the hint for the time spent
// in it, the first-run questions on the finish page, and the reset of the Accessibility switch.
// The decisions themselves are PermissionGuideFlow's; this object keeps what they need, follows
// both permissions while the guide runs (start() to stop(), nothing otherwise) and moves on only
// after a grant has held for 0.3 s. It follows what the desktop announces (the accessibility
// switch's change signal) as it comes, and looks once a second only where a permission the
// desktop can withhold has changes it does not announce; a step whose permission is announced
// keeps the one hint that turns it on, since the program knows it is off.
//
// On this desktop the Accessibility permission is the accessibility bus being enabled, a switch
// of the whole session: the request that turns it on is the user's own press of the step's
// "Turn On" button (request()), never a side effect of merely opening the guide. Entering a step
// opens the desktop's settings page of it, as the hints point there. When a grant settles the
// last step the finish page shows until the user ends the guide on it ("Done" or "Continue to
// tour"), or answers its first-run question.
//
// Published values: every setter emits changed() when the value differs; a view redraws on it.
//
// Main thread only; every timer runs on the main queue and holds the model weakly. The access,
// settings, scheduler and clock must outlive the model.
class PermissionGuideModel final : public QObject {
    Q_OBJECT
public:
    using State = PermissionGuideFlow::State;
    using Instruction = PermissionGuideFlow::Instruction;

    // How a reset of the Accessibility switch ended.
    struct ResetResult {
        enum class Kind { done, failed };
        Kind kind = Kind::done;
        QString reason; // failed: why, in the user's words
    };
    // Turns the switch off and on somewhere other than the main thread and reports once, on the
    // main queue. A report that comes after resetTimeout is ignored: the time-out has spoken.
    using ResetEntry = std::function<void(std::function<void(ResetResult)> done)>;

    static constexpr double resetTimeout = 5;
    static constexpr double minimumHintDelay = 0.05;

    static inline const QString resetDoneMessage
        = QStringLiteral("Accessibility was switched off and on again. Turn it on here if it stays off.");
    static inline const QString resetTimedOutMessage
        = QStringLiteral("Couldn't reset: the accessibility bus did not answer in time.");

    struct Facilities {
        PermissionGuideAccess& permissions;
        AppSettings& settings;
        Scheduler& scheduler;
        Clock& clock;
    };

    // Looks, off the main thread, for the applications Plim cannot read yet, and reports once on
    // the main queue.
    using ApplicationScan = std::function<void(std::function<void(UnreadableApplications::Report)> done)>;

    // What the guide's actions do beyond the model. Each may be empty: the action then does
    // nothing but what the guide shows.
    struct Actions {
        // Quits and starts the program again.
        std::function<void()> relaunch;
        // Turns the Accessibility switch off and on.
        ResetEntry reset;
        // Runs whenever a run of the guide finds Accessibility on.
        ApplicationScan scanApplications;
    };

    PermissionGuideModel(Facilities facilities, Actions actions);
    ~PermissionGuideModel() override;
    PermissionGuideModel(const PermissionGuideModel&) = delete;
    PermissionGuideModel& operator=(const PermissionGuideModel&) = delete;

    const State& state() const { return m_state; }
    const std::optional<Instruction>& instruction() const { return m_instruction; }
    const PermissionSet& missing() const { return m_missing; }
    const PermissionSet& skipped() const { return m_skipped; }
    bool needsRestart() const { return m_needsRestart; }
    bool isDragging() const { return m_isDragging; }
    const std::optional<QString>& resetMessage() const { return m_resetMessage; }
    // The applications Plim cannot read yet, from the last look (empty before one).
    const UnreadableApplications::Report& unreadable() const { return m_unreadable; }
    bool isResetting() const { return m_resetting; }
    PermissionGuideFlow::Dock dock() const { return m_dock; }
    bool asksFirstRunChoice() const { return m_asksFirstRunChoice; }
    bool offersLaunchAtLogin() const { return m_offersLaunchAtLogin; }
    bool continuesToTour() const { return m_continuesToTour; }
    Date since() const { return m_since; }
    AppSettings& settings() const { return m_settings; }
    bool isPolling() const { return m_poll.isValid(); }
    // Whether announced changes reach the guide now.
    bool isFollowingChanges() const { return m_changes.isActive(); }
    bool isRunning() const { return m_running; }
    // Whether the desktop can withhold the permission at all (see PermissionGuideAccess).
    bool canWithhold(Permission permission) const { return m_permissions.canWithhold(permission); }

    // Written by the controller.
    void setDock(PermissionGuideFlow::Dock dock);
    void setContinuesToTour(bool continues);
    // The back button: the controller closes the guide.
    std::function<void()> onClose;
    // The guide finished; true when the program is about to relaunch.
    std::function<void(bool relaunching)> onComplete;

    // Begins a run on `focus` (or the first missing permission) and starts the poll.
    void start(std::optional<Permission> focus);
    // Ends every timer; the published values stay as they are.
    void stop();
    void checkStatus();
    void refreshInstruction();
    // "Turn On": asks the desktop for the current step's permission, then looks at once.
    void request();
    // "Not now" on the Screen Recording step.
    void skip();
    // "Quit & Reopen".
    void quitAndReopen();
    // "Reset Plim's entry": turns the Accessibility switch off and on, without waiting for it
    // here; the step is entered again when the reset has reported or timed out.
    void resetEntry();
    // The first-run card's answer.
    void resolveFirstRunChoice(bool keepHistory, bool openAtLogin);
    // The drag tile: a drag began, or ended (which restarts the step's clock and looks again).
    void dragBegan();
    void dragEnded();
    // "Done" or "Continue to tour" on the finish page: ends the guide when nothing came back.
    void finish();

signals:
    void changed();

private:
    void enter(const State& state);
    void updateDwell();
    void dwellElapsed();
    void scanApplications();
    void resetFinished(std::uint64_t generation, const std::optional<ResetResult>& result);
    PermissionSet currentlyMissing();
    PermissionGuideFlow::Awareness awarenessOf(const State& state) const;
    // Whether some permission the desktop can withhold changes without telling.
    bool needsPolling() const;
    void setState(const State& state);
    void setMissing(const PermissionSet& missing, bool always = false);
    template <typename T> void assign(T& field, const T& value);
    TaskHandle after(double seconds, void (PermissionGuideModel::*method)());

    PermissionGuideAccess& m_permissions;
    AppSettings& m_settings;
    Scheduler& m_scheduler;
    Clock& m_clock;
    Actions m_actions;
    UnreadableApplications::Report m_unreadable;
    std::uint64_t m_scanGeneration = 0;

    State m_state = PermissionGuideFlow::Done {};
    std::optional<Instruction> m_instruction;
    PermissionSet m_missing;
    PermissionSet m_skipped;
    bool m_needsRestart = false;
    bool m_isDragging = false;
    std::optional<QString> m_resetMessage;
    bool m_resetting = false;
    std::uint64_t m_resetGeneration = 0;
    PermissionGuideFlow::Dock m_dock = PermissionGuideFlow::Dock::fallback;
    bool m_asksFirstRunChoice = false;
    bool m_offersLaunchAtLogin = false;
    bool m_continuesToTour = false;
    bool m_running = false;
    Date m_since;
    TaskHandle m_poll;
    ObserverToken m_changes;
    TaskHandle m_hintTimer;
    TaskHandle m_dwell;
    bool m_screenRecordingWasOn = false;
    std::shared_ptr<PermissionGuideModel*> m_self;
};

} // namespace plim
