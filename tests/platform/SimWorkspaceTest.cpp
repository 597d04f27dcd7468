/*
 * Drives a simulated workspace through scripted desktop changes and checks what observers hear and
 * what queries answer. The fixture subscribes to four notification kinds and boils each notice
 * down to a small comparable record, so a test can compare a whole sequence at once. Notices count
 * only from the moment a test calls listen(), which lets a test do its setup unheard. Delivery is
 * immediate unless a notification queue is set, in which case it waits for the scheduler to run.
 */
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

namespace plim::sim {
namespace {

RunningApplication app(ProcessId pid, const char* bundle)
{
    return RunningApplication { pid, QString::fromLatin1(bundle), QString::fromLatin1(bundle) };
}

// Named apart from the other files' Kind: the tests are compiled together in batches.
using NoticeKind = WorkspaceNotificationKind;

// The part of a notification the tests compare. The defaulted equality lets a whole vector of
// notices be checked in one expectation, order and duplicates included.
struct Heard {
    NoticeKind kind;
    // Empty when the notice carries no application, as with a change of space.
    std::optional<ProcessId> pid;
    bool terminated;
    bool operator==(const Heard&) const = default;
};

class SimWorkspaceTest : public ::testing::Test {
protected:
    // Changes made before this call go unheard. The tokens must be kept, because an observation
    // ends when its token is destroyed.
    void listen()
    {
        for (const NoticeKind kind :
            { NoticeKind::didActivateApplication, NoticeKind::didLaunchApplication, NoticeKind::didTerminateApplication,
                NoticeKind::activeSpaceDidChange }) {
            m_tokens.push_back(m_workspace.observe(kind, [this](const WorkspaceNotification& notification) {
                m_heard.push_back(Heard { notification.kind,
                    notification.application ? std::optional<ProcessId>(notification.application->processIdentifier)
                                             : std::nullopt,
                    notification.application && notification.application->isTerminated });
            }));
        }
    }

    // Declared before the tokens, so it is destroyed after them and they never outlive the
    // workspace that issued them.
    SimWorkspace m_workspace;
    std::vector<ObserverToken> m_tokens;
    std::vector<Heard> m_heard;
};

TEST_F(SimWorkspaceTest, ScriptedChangesAreAnnouncedOnceEach)
{
    listen();
    m_workspace.launch(app(10, "org.example.Editor"));
    m_workspace.launch(app(10, "org.example.Editor")); // the same process again: nothing new
    // Only the first of these two calls changes the frontmost application, so one activation is
    // expected.
    m_workspace.setFrontmost(10);
    m_workspace.setFrontmost(10);
    m_workspace.switchSpace();
    m_workspace.markTerminated(10);
    m_workspace.quit(10); // ended already
    m_workspace.launch(app(11, "org.example.Viewer"));
    m_workspace.quit(11);

    const std::vector<Heard> expected {
        { NoticeKind::didLaunchApplication, 10, false },
        { NoticeKind::didActivateApplication, 10, false },
        { NoticeKind::activeSpaceDidChange, std::nullopt, false },
        { NoticeKind::didTerminateApplication, 10, true },
        { NoticeKind::didLaunchApplication, 11, false },
        { NoticeKind::didTerminateApplication, 11, true },
    };
    // Nine scripted calls give six notices: the repeated launch, the repeated setFrontmost and the
    // quit after markTerminated add none.
    EXPECT_EQ(m_heard, expected);
    // Process 10 was frontmost when it ended, and launching 11 does not bring 11 to the front.
    EXPECT_FALSE(m_workspace.frontmostApplication());
}

TEST_F(SimWorkspaceTest, ActivationNeedsARunningApplicationAndADesktopThatAllowsIt)
{
    m_workspace.launch(app(20, "org.example.A"));
    m_workspace.launch(app(21, "org.example.B"));
    m_workspace.markTerminated(21);
    // Listening starts after the setup, so the launches and the termination above cannot disturb
    // the check for silence.
    listen();

    EXPECT_FALSE(m_workspace.activate(99));
    EXPECT_FALSE(m_workspace.activate(21));
    m_workspace.setActivationRefused(true);
    // Process 20 is running, so the refusal is the only reason for this failure.
    EXPECT_FALSE(m_workspace.activate(20));
    EXPECT_TRUE(m_heard.empty());

    m_workspace.setActivationRefused(false);
    EXPECT_TRUE(m_workspace.activate(20));
    EXPECT_TRUE(m_workspace.activate(20));
    EXPECT_EQ(m_workspace.frontmostApplication()->processIdentifier, 20);
    // Both successful requests are recorded, though the second changes nothing and is not
    // announced. The three failed attempts leave no trace here.
    EXPECT_EQ(m_workspace.activations(), (std::vector<ProcessId> { 20, 20 }));
    EXPECT_EQ(m_heard, (std::vector<Heard> { { NoticeKind::didActivateApplication, 20, false } }));
}

TEST_F(SimWorkspaceTest, ThroughAQueueNotificationsArriveOnALaterTurnAndNotAfterTheTokenIsGone)
{
    SimClock clock;
    SimScheduler scheduler(clock);
    // Has to come before the launch, whose notice is then posted to the scheduler's main queue
    // instead of being delivered inside the call.
    m_workspace.setNotificationQueue(&scheduler.main());
    listen();
    m_workspace.launch(app(30, "org.example.C"));
    EXPECT_TRUE(m_heard.empty());
    scheduler.runUntilIdle();
    EXPECT_EQ(m_heard.size(), 1u);

    m_workspace.switchSpace();
    // The space notice is already queued at this point. Dropping the tokens must still keep it
    // from being delivered, so the count stays at 1.
    m_tokens.clear();
    scheduler.runUntilIdle();
    EXPECT_EQ(m_heard.size(), 1u);
}

TEST_F(SimWorkspaceTest, QueriesAnswerRunningApplicationsOnly)
{
    m_workspace.launch(app(40, "org.example.Same"));
    m_workspace.launch(app(41, "org.example.Same"));
    m_workspace.launch(app(42, "org.example.Other"));
    m_workspace.markTerminated(41);
    // Makes a process count as running without any application behind it, so it shows in
    // isProcessRunning but not in the list of applications.
    m_workspace.setProcessRunning(50, true);

    // 40 and 42 remain: 41 has ended and 50 is not an application.
    EXPECT_EQ(m_workspace.runningApplications().size(), 2u);
    const auto same = m_workspace.runningApplications(QStringLiteral("org.example.Same"));
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same.front().processIdentifier, 40);

    struct Case {
        ProcessId pid;
        bool running;
    };
    // 51 was never mentioned and is not running, while the workspace's own process counts as
    // running without being launched.
    for (const Case test : { Case { 40, true }, Case { 41, false }, Case { 50, true }, Case { 51, false },
             Case { SimWorkspace::defaultOwnProcessIdentifier, true } }) {
        EXPECT_EQ(m_workspace.isProcessRunning(test.pid), test.running) << test.pid;
    }
}

TEST_F(SimWorkspaceTest, LinksAndFilesAreRecordedWhenTheDesktopCanShowThem)
{
    EXPECT_TRUE(m_workspace.openURL(QUrl(QStringLiteral("https://example.org/a"))));
    // An empty URL and an empty file list are refused even while the desktop can show things.
    EXPECT_FALSE(m_workspace.openURL(QUrl()));
    EXPECT_TRUE(m_workspace.activateFileViewerSelecting({ QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b") }));
    EXPECT_FALSE(m_workspace.activateFileViewerSelecting({}));
    m_workspace.setOpensURLs(false);
    m_workspace.setRevealsFiles(false);
    EXPECT_FALSE(m_workspace.openURL(QUrl(QStringLiteral("https://example.org/b"))));
    EXPECT_FALSE(m_workspace.activateFileViewerSelecting({ QStringLiteral("/tmp/c") }));

    // Only what was shown is recorded. A file request is kept as one group, so two paths in one
    // call make one entry of two.
    EXPECT_EQ(m_workspace.openedURLs(), (std::vector<QUrl> { QUrl(QStringLiteral("https://example.org/a")) }));
    EXPECT_EQ(m_workspace.revealedFiles(),
        (std::vector<std::vector<QString>> { { QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b") } }));
}

} // namespace
} // namespace plim::sim
