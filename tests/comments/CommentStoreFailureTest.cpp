/*
 * Makes the file operations beneath the comment store fail at chosen points and checks what is
 * left in memory and on disk. Sandbox opens a store on a copy of a two-comment session, through a
 * file system that counts its steps and fails on request. The main test runs each scenario once
 * undisturbed to learn its number of steps, then repeats it in a new sandbox for every step with
 * that step failing. The other tests aim the failure at one kind of operation instead.
 */
#include "FaultyCommentFileSystem.h"
#include "PrintQt.h"
#include "comments/CommentStore.h"
#include "comments/LocalCommentFileSystem.h"
#include "platform/sim/SimClock.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace plim {
namespace {

using test::FaultyCommentFileSystem;
using Operation = FaultyCommentFileSystem::Operation;
using Snapshot = std::map<QString, QByteArray>;

CommentTarget button()
{
    CommentTarget target;
    target.app = QStringLiteral("Editor");
    target.role = QStringLiteral("AXButton");
    target.frame = Rect(1, 2, 3, 4);
    return target;
}

// Copies a folder tree without the syncing an atomic write does, so each run starts quickly.
void copyTree(const QString& from, const QString& to)
{
    // The iterator yields only what lies below the folder, so the top folder has to be made here.
    QDir().mkpath(to);
    QDirIterator it(
        from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The part of the path after the source folder is put behind the target folder, which
        // keeps the tree's shape. QFile::copy does not overwrite, so the target is expected to
        // hold none of these files yet.
        const QString target = to + source.sliced(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else {
            QFile::copy(source, target);
        }
    }
}

// One session "Review": comment 1 open with a picture, comment 2 done without. Made once.
const QTemporaryDir& reviewTemplate()
{
    // Both statics are set up on the first call, in this order, because the lambda needs the
    // folder's path. The store and clock end with the lambda; only the files stay, until the
    // temporary folder is removed at exit.
    static const QTemporaryDir folder;
    static const bool made = [] {
        sim::SimClock clock;
        // This is 09:15 in UTC, the zone given to the store, and it yields the session id with
        // 0915 that Sandbox opens.
        clock.setNow(Date { 1741079700 });
        LocalCommentFileSystem files;
        CommentStore store(folder.path() + QStringLiteral("/comments"), clock, files, QTimeZone::utc());
        store.newSession(QStringLiteral("Review"));
        store.addComment(QStringLiteral("one"), button(), QByteArray("png-1"));
        const Comment second = store.addComment(QStringLiteral("two"), button());
        store.setStatus(second.id, CommentStatus::done);
        return true;
    }();
    Q_UNUSED(made);
    return folder;
}

// A store on a fresh copy of the template session, opened, a minute after it was made.
struct Sandbox {
    // The members, the store among them, are built before this body runs, when the root does not
    // exist yet. The copy must therefore come before openSession, which looks for the session
    // there.
    Sandbox()
    {
        copyTree(reviewTemplate().path(), temp.path());
        // The extra minute gives a session made in the sandbox a name with 0916, apart from the
        // template's 0915.
        clock.setNow(Date { 1741079700 + 60 });
        store.openSession(QStringLiteral("2025-03-04 0915 Review"));
        // These are copies, so scenarios can still use the ids after the store's own session has
        // changed.
        session = *store.session();
        first = session.comments[0];
        second = session.comments[1];
        // Drops the steps spent on opening, so that counting starts with the operation under test.
        files.reset();
    }

    QString root() const { return temp.path() + QStringLiteral("/comments/"); }
    QString folder() const { return root() + session.id + u'/'; }
    QString destination() const { return temp.path() + QStringLiteral("/exports/"); }

    // Every file under `path` with its bytes; folders themselves do not count.
    static Snapshot snapshot(const QString& path)
    {
        // The keys are full paths and each sandbox has its own temporary folder, so only snapshots
        // from the same sandbox can be compared.
        Snapshot out;
        QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile reader(file);
            // An unreadable file gets a marker as its content, so a file that became unreadable
            // shows up as a difference.
            out[file] = reader.open(QIODevice::ReadOnly) ? reader.readAll() : QByteArray("(unreadable)");
        }
        return out;
    }

    // Members are built from top to bottom. The store's initialiser uses temp through root() and
    // is handed clock and files, so those three must stay above it; they are also destroyed after
    // it.
    QTemporaryDir temp;
    sim::SimClock clock;
    FaultyCommentFileSystem files;
    CommentStore store { root(), clock, files, QTimeZone::utc() };
    CommentSession session;
    Comment first;
    Comment second;
};

// No failure is set while prepare runs. The state passed to checkFailure is taken between prepare
// and run, so changes made by prepare count as the state before.
struct Scenario {
    const char* name;
    std::function<void(Sandbox&)> prepare;
    std::function<void(Sandbox&)> run;
    // Checks what a failed run (the operation threw, or swallowed the injected failure) left.
    std::function<void(
        Sandbox&, const Snapshot& before, const std::optional<CommentSession>& sessionBefore, bool threw)>
        checkFailure;
};

// The strictest outcome: the session in memory and every file under the root are as before, so a
// stray new file fails it too. It ignores threw, and so also accepts a swallowed failure as long
// as nothing changed.
void unchanged(Sandbox& box, const Snapshot& before, const std::optional<CommentSession>& sessionBefore, bool)
{
    EXPECT_EQ(box.store.session(), sessionBefore);
    EXPECT_EQ(Sandbox::snapshot(box.root()), before);
}

std::vector<Scenario> scenarios()
{
    const auto nothing = [](Sandbox&) {};
    return {
        { "addComment with a picture", nothing,
            [](Sandbox& box) {
                box.store.addComment(QStringLiteral("three"), button(), QByteArray("png-3"));
            },
            unchanged },
        { "updateText", nothing,
            [](Sandbox& box) { box.store.updateText(box.first.id, QStringLiteral("new")); }, unchanged },
        { "setStatus", nothing, [](Sandbox& box) { box.store.setStatus(box.first.id, CommentStatus::done); },
            unchanged },
        { "reconcileChecklist",
            [](Sandbox& box) {
                // Written with QFile directly, so the edit does not pass through the failing file
                // system. Comment 1 is open in the template, so this added tick gives
                // reconcileChecklist a change to save.
                QFile file(box.folder() + QStringLiteral("comments.md"));
                ASSERT_TRUE(file.open(QIODevice::Append));
                file.write("- [x] #1\n");
            },
            [](Sandbox& box) { box.store.reconcileChecklist(); }, unchanged },
        { "deleteComment", nothing, [](Sandbox& box) { box.store.deleteComment(box.first.id); },
            [](Sandbox& box, const Snapshot& before, const std::optional<CommentSession>& sessionBefore,
                bool threw) {
                // Deleting may end in two ways. An exception means it did not take place, so
                // comment 1 must still be there in memory and on disk.
                if (threw) {
                    unchanged(box, before, sessionBefore, threw);
                    return;
                }
                // Only removing the picture failed: the comment is gone, the picture an orphan.
                EXPECT_EQ(box.store.session()->comments.size(), 1);
                EXPECT_TRUE(QFile::exists(box.folder() + QStringLiteral("img/01.png")));
            } },
        { "newSession", nothing, [](Sandbox& box) { box.store.newSession(QStringLiteral("Other")); },
            [](Sandbox& box, const Snapshot& before, const std::optional<CommentSession>& sessionBefore,
                bool threw) {
                // The failure must reach the caller, and the earlier session stays the current
                // one. An empty folder left behind passes the comparison because snapshots list
                // files only.
                EXPECT_TRUE(threw);
                // The new folder may stay, but empty.
                unchanged(box, before, sessionBefore, threw);
            } },
        { "exportSession", nothing, [](Sandbox& box) { box.store.exportSession(box.destination(), true); },
            [](Sandbox& box, const Snapshot& before, const std::optional<CommentSession>& sessionBefore,
                bool threw) {
                EXPECT_TRUE(threw);
                unchanged(box, before, sessionBefore, threw);
                // The destination lies outside the root, so the snapshot does not cover it. A
                // destination that was never made lists as empty too.
                const QStringList left
                    = QDir(box.destination()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
                EXPECT_TRUE(left.isEmpty()) << left.join(u',').toStdString();
            } },
        { "exportSingleFile",
            [](Sandbox& box) {
                // An existing file makes the export a replacement, so the check can tell whether a
                // failure at any step leaves the old bytes in place.
                QDir().mkpath(box.destination());
                QFile file(box.destination() + QStringLiteral("Notes.md"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("old notes");
            },
            [](Sandbox& box) {
                box.store.exportSingleFile(box.destination() + QStringLiteral("Notes.md"), true);
            },
            [](Sandbox& box, const Snapshot& before, const std::optional<CommentSession>& sessionBefore,
                bool threw) {
                EXPECT_TRUE(threw);
                unchanged(box, before, sessionBefore, threw);
                QFile file(box.destination() + QStringLiteral("Notes.md"));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                EXPECT_EQ(file.readAll(), QByteArray("old notes"));
            } },
    };
}

// Each file operation of each store operation is made to fail in turn; whatever step fails, the
// store keeps to its failure table (with comments.json put back when comments.md fails).
TEST(CommentStoreFailureTest, EveryStepOfEveryOperation)
{
    for (const Scenario& scenario : scenarios()) {
        int steps = 0;
        {
            // This run has no failure set and only counts steps. Its own block removes the sandbox
            // before the failing runs begin.
            Sandbox box;
            scenario.prepare(box);
            box.files.reset();
            scenario.run(box);
            steps = box.files.stepCount();
        }
        // With a count of zero the loop below would not run, and the scenario would pass without
        // checking anything.
        ASSERT_GT(steps, 0) << scenario.name;
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE(testing::Message() << scenario.name << ", failing step " << step);
            // A new sandbox for each step keeps what one failure left behind from affecting the
            // next.
            Sandbox box;
            scenario.prepare(box);
            const Snapshot before = Sandbox::snapshot(box.root());
            const std::optional<CommentSession> sessionBefore = box.store.session();
            // The reset comes first because it also clears a failure already set, and it makes
            // step 0 the first file operation of the run.
            box.files.reset();
            box.files.failAtStep(step);
            bool threw = false;
            try {
                scenario.run(box);
            } catch (const CommentFileError& error) {
                // Only CommentFileError is caught, so another kind of exception fails the test.
                // Comparing the code keeps a real disk error from passing as the injected one.
                threw = true;
                EXPECT_EQ(error.code(), FaultyCommentFileSystem::injectedErrorCode);
            }
            // If this run took fewer steps than the counting run, the failure would never have
            // struck and the check would prove nothing.
            ASSERT_TRUE(box.files.didFail());
            scenario.checkFailure(box, before, sessionBefore, threw);
        }
    }
}

TEST(CommentStoreFailureTest, AFailedAddGivesItsNumberToTheNextAdd)
{
    Sandbox box;
    box.files.failWhen(Operation::writeFile, QStringLiteral("comments.md"));
    EXPECT_THROW(
        box.store.addComment(QStringLiteral("three"), button(), QByteArray("png")), CommentFileError);
    EXPECT_FALSE(QFile::exists(box.folder() + QStringLiteral("img/03.png")));
    box.files.reset();
    const Comment third = box.store.addComment(QStringLiteral("three"), button(), QByteArray("png"));
    EXPECT_EQ(third.number, 3);
    EXPECT_EQ(third.image, QStringLiteral("img/03.png"));
}

TEST(CommentStoreFailureTest, AFailedNewSessionLeavesItsFolder)
{
    Sandbox box;
    // The folder is made before comments.json is written, so this failure leaves it behind with
    // nothing in it.
    box.files.failWhen(Operation::writeFile, QStringLiteral("comments.json"));
    EXPECT_THROW(box.store.newSession(QStringLiteral("Other")), CommentFileError);
    EXPECT_EQ(box.store.session()->id, box.session.id);
    const QString folder = box.root() + QStringLiteral("2025-03-04 0916 Other");
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(CommentStoreFailureTest, FolderThatCannotBeMade)
{
    Sandbox box;
    box.files.failWhen(Operation::makeFolderExclusively, QString());
    EXPECT_THROW(box.store.newSession(QStringLiteral("Other")), CommentFileError);
    // Here making the folder is itself what fails, so the root still lists only the template
    // session.
    EXPECT_EQ(
        QDir(box.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { box.session.id });
    // There is no reset in between, so the failure still applies when the export makes its folder.
    EXPECT_THROW(box.store.exportSession(box.destination(), true), CommentFileError);
    EXPECT_TRUE(QDir(box.destination()).isEmpty());
}

} // namespace
} // namespace plim
