/*
 * Checks when the watcher compares comments.md with the store and what it then reports. Time moves
 * through scheduler.advance() alone, and folder events are raised by hand: editOutside() writes
 * the file and raises one, eventOnly() raises one with the file untouched. A test then steps past
 * the quarter-second debounce and looks in reconciled for reports and in the store for statuses.
 */
#include "ChecklistWatcherFixture.h"

#include "platform/sim/SimFolderEvents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace plim::test {
namespace {

    // The watcher on virtual time, with folder events that the test raises.
    class ChecklistWatcherTest : public ChecklistWatcherFixture {
    protected:
        ChecklistWatcherTest()
        {
            // The constructor body runs once the events member is built, so it is ready to be
            // handed over.
            makeWatcher(events);
            watcher->watch(folder());
        }

        // Writes comments.md as another program would and reports the change of the folder.
        void editOutside(const QByteArray& bytes)
        {
            QFile file(checklist());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            // Closing flushes the buffered bytes, so the whole text is on disk before the event is
            // raised.
            file.close();
            events.change(watcher->watchedPath().value());
        }

        void eventOnly() { events.change(watcher->watchedPath().value()); }

        sim::SimFolderEvents events;
    };

    TEST_F(ChecklistWatcherTest, BurstOfEventsIsComparedOnceAQuarterSecondAfterTheLast)
    {
        editOutside(tickedChecklist(2));
        scheduler.advance(0.1);
        eventOnly();
        scheduler.advance(0.1);
        eventOnly();

        // Events came at 0, 0.1 and 0.2 seconds, and each restarts the wait, so the comparison is
        // due at 0.45. This step stops at 0.449; the next one reaches it. A wait counted from the
        // first event would have ended at 0.25.
        scheduler.advance(0.249);
        EXPECT_TRUE(reconciled.empty());
        EXPECT_EQ(statusOf(second), CommentStatus::open);

        scheduler.advance(0.001);
        ASSERT_EQ(reconciled.size(), 1u);
        EXPECT_EQ(reconciled[0], QStringList { second });
        EXPECT_EQ(statusOf(second), CommentStatus::done);
        EXPECT_EQ(statusOf(first), CommentStatus::open);
    }

    TEST_F(ChecklistWatcherTest, ChangesThatLeaveTheChecklistAsWrittenAreIgnored)
    {
        // A picture or comments.json changing alone, and the store's own rewrite after a tick.
        eventOnly();
        scheduler.advance(1);
        EXPECT_TRUE(reconciled.empty());

        editOutside(tickedChecklist(1));
        scheduler.advance(1);
        ASSERT_EQ(reconciled.size(), 1u);

        // The store already holds the tick, so another event over the same checklist must not
        // report it twice.
        eventOnly();
        scheduler.advance(1);
        EXPECT_EQ(reconciled.size(), 1u);
    }

    TEST_F(ChecklistWatcherTest, EditThatChangesNoStatusReportsNothing)
    {
        QByteArray reworded = checklistBytes();
        reworded.replace("Fix the label", "Fix that label");
        editOutside(reworded);
        scheduler.advance(1);
        EXPECT_TRUE(reconciled.empty());
        EXPECT_EQ(statusOf(first), CommentStatus::open);
        // The other program's wording stays on disk: a comparison that finds no changed status
        // must not rewrite the file.
        EXPECT_EQ(checklistBytes(), reworded);
    }

    TEST_F(ChecklistWatcherTest, StoppingCancelsTheScheduledComparison)
    {
        editOutside(tickedChecklist(1));
        // Shows that a comparison was due, so the silence below comes from stop() and not from an
        // event that never arrived.
        EXPECT_TRUE(watcher->isFirePending());
        watcher->stop();
        scheduler.advance(1);
        EXPECT_TRUE(reconciled.empty());
        EXPECT_EQ(statusOf(first), CommentStatus::open);
        EXPECT_FALSE(watcher->watchedPath());
        EXPECT_EQ(events.liveWatches(QFileInfo(folder()).canonicalFilePath()), 0u);
    }

    TEST_F(ChecklistWatcherTest, WatchKeepsSwitchesAndStopsTheStream)
    {
        const QString path = QFileInfo(folder()).canonicalFilePath();
        // The fixture's constructor already watches this folder, so asking again must leave the
        // count at 1.
        watcher->watch(folder());
        EXPECT_EQ(events.watchesStarted(), 1u);

        // The same folder reached through a link is not watched anew.
        const QString link = temp.path() + QStringLiteral("/link");
        ASSERT_TRUE(QFile::link(path, link));
        // The link and the trailing slash both disappear in the canonical path, which is what
        // decides whether a folder is new.
        watcher->watch(link + u'/');
        EXPECT_EQ(events.watchesStarted(), 1u);
        EXPECT_EQ(watcher->watchedPath(), path);

        const QString other = temp.path() + QStringLiteral("/other");
        ASSERT_TRUE(QDir().mkpath(other));
        watcher->watch(other);
        EXPECT_EQ(events.watchesStarted(), 2u);
        // Switching must release the old folder's watch as well as start the new one.
        EXPECT_EQ(events.liveWatches(path), 0u);
        EXPECT_EQ(events.liveWatches(QFileInfo(other).canonicalFilePath()), 1u);

        watcher->watch(std::nullopt);
        EXPECT_FALSE(watcher->watchedPath());
        EXPECT_EQ(events.liveWatches(QFileInfo(other).canonicalFilePath()), 0u);
    }

    TEST_F(ChecklistWatcherTest, EventsWithNoSessionOpenAreDroppedQuietly)
    {
        // Closing the session does not stop the watcher: eventOnly() still finds a watched path,
        // so the event arrives while the store has no checklist to compare.
        store->closeSession();
        eventOnly();
        scheduler.advance(1);
        EXPECT_TRUE(reconciled.empty());
    }

    TEST_F(ChecklistWatcherTest, SaveWithinTheDebounceKeepsTheOutsideTick)
    {
        // Another program ticks #1; before the watcher's quarter second is over the user saves
        // a new comment, which rewrites comments.md from the session.
        editOutside(tickedChecklist(1));
        scheduler.advance(0.1);
        // This has to come before addComment(). It takes the tick from the file into the session;
        // otherwise the save would rewrite comments.md with #1 still open and the tick would be
        // lost.
        EXPECT_EQ(watcher->reconcileNow(), QStringList { first });
        store->addComment(QStringLiteral("Third"), target());
        // Called after the save, so that the text the store has just written becomes the one later
        // events are compared with.
        watcher->resetBaseline();

        scheduler.advance(1);
        EXPECT_EQ(statusOf(first), CommentStatus::done);
        EXPECT_TRUE(checklistBytes().contains("- [x] #1 "));
        // The single report is the one from reconcileNow(); stepping past the debounce must not
        // add another for the same tick.
        ASSERT_EQ(reconciled.size(), 1u);
        EXPECT_EQ(reconciled[0], QStringList { first });
    }

    TEST_F(ChecklistWatcherTest, ReconcileNowWithoutAnOutsideEditLeavesTheStoreAlone)
    {
        // The file is still as the store wrote it, so both the returned list and the callback stay
        // empty.
        EXPECT_TRUE(watcher->reconcileNow().isEmpty());
        EXPECT_TRUE(reconciled.empty());
    }

} // namespace
} // namespace plim::test
