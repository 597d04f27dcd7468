/*
 * Drives an UpdateController against a simulated clock, scheduler and updater, so that launch
 * checks, the repeating schedule and the ready dialog can be tested without real waiting. Each
 * test builds a Fixture, feeds events in through the updater's set and report methods, and then
 * turns the scheduler by hand. Work that the controller puts off to the main queue shows only
 * after runUntilIdle() or advance(), which is why several tests look at a value on both sides of
 * that call. The fixture's callback plays the dialog, and the answer it returns decides whether an
 * install request follows.
 */
#include "app/control/UpdateController.h"

#include "app/control/AutomaticUpdateSetting.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimUpdater.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim {
namespace {

using State = UpdateController::State;

const QString feed = QStringLiteral("https://updates.example.org/plim/feed.json");

// The same text fills the first two fields, so these tests cannot tell which of the two the
// controller reads.
UpdateItem item(const QString& version, std::optional<QUrl> notes = std::nullopt)
{
    return { version, version, std::move(notes) };
}

// A controller over the simulated updater, whose ready dialog is played by the test: each
// presentation is noted and answered with `answer` (true: "Update & restart").
struct Fixture {
    struct Presentation {
        QString version;
        std::optional<QUrl> notes;
    };

    // The callback captures this, so a Fixture has to stay where it was built; a copied or moved
    // one would still write into the first.
    explicit Fixture(QString entry = feed, AutomaticUpdateSetting* setting = nullptr)
        : controller(scheduler,
            { std::move(entry), &updater,
                [this](const QString& version, const std::optional<QUrl>& notes) {
                    presentations.push_back({ version, notes });
                    // The hook runs after the presentation is noted and before the answer is read,
                    // which is the time the dialog counts as open. It may therefore report new
                    // updates or change the answer.
                    if (duringPresentation) {
                        duringPresentation();
                    }
                    return answer;
                },
                setting })
    {
    }

    // The order of these members matters: each one is built from those above it, and the
    // controller comes last so that it is destroyed while the updater, the scheduler and the
    // callback's data still exist.
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    sim::SimUpdater updater { scheduler };
    std::vector<Presentation> presentations;
    bool answer = false;
    std::function<void()> duringPresentation;
    UpdateController controller;
};

TEST(UpdateControllerTest, StartsTheUpdaterOnlyWithAnAcceptableFeed)
{
    struct Case {
        const char* entry;
        State state;
    };
    const Case cases[] = {
        { "https://updates.example.org/feed.json", State::idle() },
        { "  http://localhost:8000/feed.json\t", State::idle() },
        { "http://updates.example.org/feed.json", State::notConfigured() },
        // The scheme as written: upper case is no https, and no other scheme reaches the loopback.
        { "HTTPS://updates.example.org/feed.json", State::notConfigured() },
        { "Https://updates.example.org/feed.json", State::notConfigured() },
        { "HTTP://localhost:8000/feed.json", State::notConfigured() },
        { "ftp://localhost/feed.json", State::notConfigured() },
        { "", State::notConfigured() },
    };
    // A new Fixture for each entry starts the updater's counters at zero, so one case cannot add
    // to the next.
    for (const Case& c : cases) {
        Fixture f(QString::fromLatin1(c.entry));
        f.updater.setCanCheckForUpdates(true);
        f.controller.start();
        f.scheduler.runUntilIdle();
        EXPECT_EQ(f.controller.state(), c.state) << c.entry;
        // The expected state decides the other expectations too: an idle controller must have
        // started the updater once, a controller that is not configured must never have touched
        // it.
        const bool started = c.state == State::idle();
        EXPECT_EQ(f.updater.starts(), started ? 1 : 0) << c.entry;
        EXPECT_EQ(f.updater.backgroundChecks(), started ? 1 : 0) << c.entry;
        EXPECT_EQ(f.controller.canCheckForUpdates(), started) << c.entry;
        EXPECT_EQ(f.controller.feedHost().isEmpty(), !started) << c.entry;
        // Not configured: neither the schedule nor the user's check reaches the updater.
        f.controller.checkForUpdates();
        // One full interval adds one scheduled check to the one at launch, which gives 2 for an
        // accepted feed and 0 for the rest.
        f.scheduler.advance(UpdateController::checkInterval);
        EXPECT_EQ(f.updater.userChecks(), started ? 1 : 0) << c.entry;
        EXPECT_EQ(f.updater.backgroundChecks(), started ? 2 : 0) << c.entry;
    }
}

TEST(UpdateControllerTest, ChecksAtLaunchAndEverySixHoursWhileTheUpdaterChecksOnItsOwn)
{
    for (const bool automaticChecks : { true, false }) {
        Fixture f;
        f.updater.setAutomaticallyChecks(automaticChecks);
        f.controller.start();
        // Used as a factor below: with automatic checks on the counts run 1, 2, 4, and with them
        // off each product stays 0.
        const int atLaunch = automaticChecks ? 1 : 0;
        EXPECT_EQ(f.updater.backgroundChecks(), atLaunch);
        // Stops one tick short of the interval, so the next advance by 1 proves that the check
        // falls exactly on the boundary.
        f.scheduler.advance(UpdateController::checkInterval - 1);
        EXPECT_EQ(f.updater.backgroundChecks(), atLaunch);
        f.scheduler.advance(1);
        EXPECT_EQ(f.updater.backgroundChecks(), 2 * atLaunch);
        // Two more intervals in a single advance must give two checks, not one: 2 + 2 = 4.
        f.scheduler.advance(2 * UpdateController::checkInterval);
        EXPECT_EQ(f.updater.backgroundChecks(), 4 * atLaunch);
        // Turned the other way later: the next turn of the schedule follows the setting now.
        f.updater.setAutomaticallyChecks(!automaticChecks);
        f.scheduler.advance(UpdateController::checkInterval);
        // Switched off, the count stays at 4; switched on, it goes from 0 to 1. The schedule must
        // therefore keep turning even while the updater does not check on its own.
        EXPECT_EQ(f.updater.backgroundChecks(), 4 * atLaunch + (automaticChecks ? 0 : 1))
            << (automaticChecks ? "turned off" : "turned on");
    }
}

TEST(UpdateControllerTest, AnnouncesEachReadyBuildOnceAndOnlyAfterTheUpdatersCallReturned)
{
    Fixture f;
    f.controller.start();
    f.updater.reportReady(item(QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://example.org/notes"))));
    // The state changes inside the report itself, while the dialog waits for a turn of the
    // scheduler.
    EXPECT_EQ(f.controller.state(), State::readyToInstall(QStringLiteral("0.2.0")));
    EXPECT_TRUE(f.presentations.empty());
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.presentations.size(), 1u);
    EXPECT_EQ(f.presentations[0].version, QStringLiteral("0.2.0"));
    EXPECT_EQ(f.presentations[0].notes, QUrl(QStringLiteral("https://example.org/notes")));

    // The version alone decides whether a build was announced: this report has no notes, unlike
    // the first, and still opens no second dialog.
    f.updater.reportReady(item(QStringLiteral("0.2.0")));
    f.scheduler.runUntilIdle();
    EXPECT_EQ(f.presentations.size(), 1u);

    // A notes link with plain http is dropped, but the update is announced all the same, with no
    // notes.
    f.updater.reportReady(item(QStringLiteral("0.3.0"), QUrl(QStringLiteral("http://example.org/notes"))));
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.presentations.size(), 2u);
    EXPECT_EQ(f.presentations[1].version, QStringLiteral("0.3.0"));
    EXPECT_EQ(f.presentations[1].notes, std::nullopt);
    // "Close": nothing installs now; the updater installs at quit.
    EXPECT_TRUE(f.updater.installs().isEmpty());
    EXPECT_TRUE(f.controller.canInstallNow());
}

TEST(UpdateControllerTest, UpdateAndRestartInstallsTheVersionShown)
{
    Fixture f;
    f.answer = true;
    f.controller.start();
    f.updater.reportReady(item(QStringLiteral("0.2.0")));
    f.scheduler.runUntilIdle();
    // Comparing the whole list also proves that the install was requested only once.
    EXPECT_EQ(f.updater.installs(), QStringList { QStringLiteral("0.2.0") });
}

// A newer update becomes ready while the dialog of an older one is open: no second dialog on top,
// the state moves on, and "Update & restart" in the open dialog installs nothing the user was not
// shown; the newer one is offered next.
TEST(UpdateControllerTest, ANewerUpdateDuringTheDialogIsOfferedAfterItNotInstalledInItsPlace)
{
    Fixture f;
    f.answer = true;
    f.controller.start();
    f.duringPresentation = [&] {
        f.duringPresentation = nullptr;
        f.updater.reportReady(item(QStringLiteral("0.3.0")));
    };
    f.updater.reportReady(item(QStringLiteral("0.2.0")));
    f.scheduler.runUntilIdle();
    ASSERT_EQ(f.presentations.size(), 2u);
    EXPECT_EQ(f.presentations[0].version, QStringLiteral("0.2.0"));
    EXPECT_EQ(f.presentations[1].version, QStringLiteral("0.3.0"));
    // The answer given for 0.2.0 still reaches the updater as a request and is refused there,
    // since 0.3.0 is the waiting version by then. The second dialog gets the same answer, and that
    // one installs.
    EXPECT_EQ(f.updater.refusedInstalls(), QStringList { QStringLiteral("0.2.0") });
    EXPECT_EQ(f.updater.installs(), QStringList { QStringLiteral("0.3.0") });
}

TEST(UpdateControllerTest, InstallNowFromThePanesInstallsTheWaitingVersionAndAnAbortKeepsIt)
{
    Fixture f;
    f.controller.start();
    EXPECT_FALSE(f.controller.canInstallNow());
    // With nothing ready this call has no effect, so a caller need not ask canInstallNow() first.
    f.controller.installNow();
    EXPECT_TRUE(f.updater.installs().isEmpty());

    f.updater.reportReady(item(QStringLiteral("0.2.0")));
    // The dialog is played here and answered with false, so the single install found below can
    // only come from installNow().
    f.scheduler.runUntilIdle();
    f.updater.reportAborted(QStringLiteral("offline"));
    EXPECT_EQ(f.controller.state(), State::readyToInstall(QStringLiteral("0.2.0")));
    ASSERT_TRUE(f.controller.canInstallNow());
    f.controller.installNow();
    EXPECT_EQ(f.updater.installs(), QStringList { QStringLiteral("0.2.0") });
}

// A setting store that can keep its old value without saying so. The setter returns nothing, so
// the controller learns the outcome only by reading the value back.
class StubbornSetting final : public AutomaticUpdateSetting {
public:
    bool automaticDownloads() const override { return m_value; }
    void setAutomaticDownloads(bool on) override
    {
        if (!refuses) {
            m_value = on;
        }
    }
    bool refuses = false;

private:
    bool m_value = false;
};

TEST(UpdateControllerTest, PublishesTheAutomaticInstallSettingTheStoreAccepted)
{
    StubbornSetting setting;
    // The setting is passed as a plain pointer, so it is declared before the fixture and outlives
    // it.
    Fixture injected(feed, &setting);
    EXPECT_FALSE(injected.controller.installsAutomatically());
    injected.controller.setInstallsAutomatically(true);
    EXPECT_TRUE(injected.controller.installsAutomatically());
    // The store holds true at this point, so a refused change to false must leave the controller
    // showing true rather than the value asked for.
    setting.refuses = true;
    injected.controller.setInstallsAutomatically(false);
    EXPECT_TRUE(injected.controller.installsAutomatically());

    // With no setting injected, the controller follows the updater's own download flag.
    Fixture plain;
    EXPECT_TRUE(plain.controller.installsAutomatically());
    plain.updater.setAutomaticallyDownloadsUpdates(false);
    // The flag set on the updater is not seen until start() reads it, so the value from before is
    // still shown here.
    EXPECT_TRUE(plain.controller.installsAutomatically());
    plain.controller.start();
    EXPECT_FALSE(plain.controller.installsAutomatically());
    plain.updater.setAutomaticDownloadsRefuseChanges(true);
    plain.controller.setInstallsAutomatically(true);
    EXPECT_FALSE(plain.controller.installsAutomatically());
}

TEST(UpdateControllerTest, MirrorsWhetherACheckCanStartOnTheMainQueue)
{
    Fixture f;
    std::vector<bool> published;
    QObject::connect(&f.controller, &UpdateController::canCheckForUpdatesChanged,
        [&](bool canCheck) { published.push_back(canCheck); });
    f.controller.start();
    f.updater.setCanCheckForUpdates(true);
    // The updater's change is not mirrored inside the setter's call; it needs a turn of the main
    // queue.
    EXPECT_FALSE(f.controller.canCheckForUpdates());
    f.scheduler.runUntilIdle();
    EXPECT_TRUE(f.controller.canCheckForUpdates());
    f.updater.setCanCheckForUpdates(false);
    f.scheduler.runUntilIdle();
    // Exactly one signal for each change: starting the controller must not publish a value of its
    // own.
    EXPECT_EQ(published, (std::vector<bool> { true, false }));
}

} // namespace
} // namespace plim
