/*
 * Tests how the history database is opened, migrated, indexed and protected, on real SQLite files
 * and in memory. The fixture tests share the migrated database that StorageTest provides, while
 * the opening tests prepare their own data root, close it, alter its files and open it again.
 * Cases that need a mount of their own or might block for good run in a forked child. Such a child
 * can report only through its exit code, because a failure recorded in its copy of the test
 * program does not reach the parent.
 */
#include "StorageTestSupport.h"

#include "platform/AtomicFile.h"
#include "storage/DatabaseError.h"
#include "storage/DatabasePool.h"
#include "storage/DatabaseQueue.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sched.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace plim {
namespace {

using test::StorageTest;

// Follows links and returns the permission bits with the setuid, setgid and sticky bits. A path
// that cannot be examined gives 0, so a check for 0600 also fails on a missing file.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class AppDatabaseTest : public StorageTest {
protected:
    QStringList appliedMigrations()
    {
        return m_database.writer()->read(
            [](DatabaseConnection& db) { return DatabaseMigrator::appliedIdentifiers(db); });
    }
    QStringList clipColumns()
    {
        return m_database.writer()->read([](DatabaseConnection& db) {
            // The cid is a column's position in the table, so a column added later comes last.
            return db.fetchTexts(QStringLiteral("SELECT name FROM pragma_table_info('clips') ORDER BY cid"));
        });
    }
    // Writes the row by plain SQL, past the repository. The text doubles as the content hash, and
    // both times are 1000 ms.
    std::int64_t insertRow(const QString& text)
    {
        return m_database.writer()->write([&](DatabaseConnection& db) {
            db.execute(
                QStringLiteral("INSERT INTO clips (uuid, kind, searchable_text, content_hash, created_at_ms, "
                               "last_copied_at_ms) VALUES (?, 'text', ?, ?, 1000, 1000)"),
                { QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), text, text });
            // SQLite keeps the last row id per connection, so it is read inside the same write.
            return db.lastInsertedRowID();
        });
    }
    // How SQLite means to run `sql`: one line per step of its plan.
    QStringList planOf(const QString& sql, const StatementArguments& arguments = {})
    {
        return m_database.writer()->read([&](DatabaseConnection& db) {
            QStringList steps;
            // EXPLAIN QUERY PLAN does not run the statement, so the rows it asks for need not
            // exist.
            for (const Row& row : db.fetchAll(u"EXPLAIN QUERY PLAN "_qs + sql, arguments)) {
                steps.append(row.text(u"detail"));
            }
            return steps;
        });
    }
    // Rows of the full-text table's own storage: they change whenever the index is written.
    std::int64_t indexWrites() { return *int64Of(QStringLiteral("SELECT COUNT(*) FROM clip_fts_data")); }
};

TEST_F(AppDatabaseTest, OpeningAnEmptyDataRootMakesAPrivateFolderAndAMigratedFile)
{
    EXPECT_TRUE(QFileInfo(m_paths.root).isDir());
    EXPECT_EQ(modeOf(m_paths.root), mode_t(0700));
    EXPECT_EQ(modeOf(m_paths.database()), mode_t(0600));
    EXPECT_EQ(m_database.schemaVersion(), 2);
    // Migrations and the schema version are counted apart: four migrations have run, yet the
    // stored version is 2.
    EXPECT_EQ(appliedMigrations(), (QStringList { u"v1"_qs, u"v2"_qs, u"v3"_qs, u"v4"_qs }));
    const QStringList columns = clipColumns();
    EXPECT_EQ(columns.size(), 20);
    EXPECT_EQ(columns.back(), u"copy_count"_qs);
    EXPECT_TRUE(m_database.quickCheck());
    EXPECT_FALSE(m_platform.log().hasEntryAtOrAbove(LogLevel::error));
    EXPECT_EQ(Schema::currentVersion, 2);
}

TEST_F(AppDatabaseTest, AFileThatOnlyHasV1IsBroughtToV2AndThenLeftAlone)
{
    const QString root = m_root.root() + QStringLiteral("/old");
    const AppPaths oldPaths(root);
    createFolders(root, 0700);
    {
        // The pool lives in a block of its own, so the old file is closed before AppDatabase opens
        // it.
        DatabasePool pool(oldPaths.database(), DatabaseConfiguration {});
        // A migrator that knows only the first step leaves the file as a program with just that
        // step would.
        DatabaseMigrator v1Only;
        v1Only.registerMigration(u"v1"_qs, &Schema::migrateV1);
        v1Only.migrate(pool);
        pool.write([](DatabaseConnection& db) {
            // These rows exist before the upgrade and name no copy count; after it each is
            // expected to have a count of 1.
            db.execute(QStringLiteral(
                "INSERT INTO clips (uuid, kind, content_hash, created_at_ms, last_copied_at_ms) "
                "VALUES ('A', 'text', 'h1', 1, 1), ('B', 'image', 'h2', 2, 2)"));
        });
    }

    const AppDatabase upgraded = AppDatabase::open(oldPaths, m_platform.log());
    EXPECT_EQ(upgraded.schemaVersion(), 2);
    EXPECT_EQ(upgraded.writer()->read([](DatabaseConnection& db) {
        return db.fetchTexts(u"SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                             "'idx_clips_%' ORDER BY name"_qs);
    }),
        (QStringList { u"idx_clips_hash"_qs, u"idx_clips_kind"_qs, u"idx_clips_kind_page"_qs,
            u"idx_clips_page"_qs, u"idx_clips_recent"_qs }));
    // Queries afresh at each call, so the second use sees whatever the second opening did to the
    // file.
    const auto counts = [&] {
        return upgraded.writer()->read([](DatabaseConnection& db) {
            return db.fetchInt64s(QStringLiteral("SELECT copy_count FROM clips ORDER BY id"));
        });
    };
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 1, 1 }));

    // A second opening runs nothing: a change that "v2" would undo stays.
    upgraded.writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("UPDATE clips SET copy_count = 5"));
        // This text is no integer, so schemaVersion gives nothing for as long as it stays. Had the
        // second opening written the version again, the last check would find 2.
        db.execute(QStringLiteral("UPDATE schema_metadata SET value = 'kept' WHERE key = 'schema_version'"));
    });
    const AppDatabase again = AppDatabase::open(oldPaths, m_platform.log());
    EXPECT_EQ(counts(), (std::vector<std::int64_t> { 5, 5 }));
    EXPECT_EQ(again.schemaVersion(), std::nullopt);
}

// The history list's order, with and without a kind filter, is read from an index: a page costs
// its own rows, not a sort of the whole history, however long the history is.
TEST_F(AppDatabaseTest, AnIndexServesTheHistoryPageOrderForEveryFilter)
{
    // The third page of 200 rows: the offset makes SQLite step over the first 400 in index order.
    const QString order = u" ORDER BY is_pinned DESC, last_copied_at_ms DESC LIMIT 200 OFFSET 400"_qs;
    const std::pair<QString, StatementArguments> pages[] = {
        { u"SELECT id FROM clips"_qs + order, {} },
        { u"SELECT id FROM clips WHERE kind = ?"_qs + order, { u"image"_qs } },
    };
    for (const auto& [sql, arguments] : pages) {
        const QStringList plan = planOf(sql, arguments);
        // A single step on a covering index means the table itself is not read. A sort would show
        // up as a further step with a temporary B-tree.
        EXPECT_EQ(plan.size(), 1) << plan.join(u" | "_qs).toStdString();
        EXPECT_TRUE(plan.value(0).contains(u"COVERING INDEX"_qs)) << plan.join(u" | "_qs).toStdString();
        EXPECT_FALSE(plan.join(u' ').contains(u"TEMP B-TREE"_qs)) << plan.join(u" | "_qs).toStdString();
    }
}

// A summary's picture look-ups read the small indexes made for them, not the unique index over
// every asset's path, which is many times larger in a long history.
TEST_F(AppDatabaseTest, SummaryPictureLookUpsReadTheirOwnIndexes)
{
    const QString plan
        = planOf(u"SELECT "_qs + ClipRepository::indexedSummaryColumns() + u" FROM clips c WHERE c.id = 1"_qs)
              .join(u" | "_qs);
    EXPECT_TRUE(plan.contains(u"idx_assets_thumbnail"_qs)) << plan.toStdString();
    EXPECT_TRUE(plan.contains(u"idx_assets_original_size"_qs)) << plan.toStdString();
    // SQLite gives names of this form to the indexes it makes for UNIQUE constraints.
    EXPECT_FALSE(plan.contains(u"sqlite_autoindex_clip_assets"_qs)) << plan.toStdString();
}

TEST_F(AppDatabaseTest, TheStoredVersionReadsAsADecimalIntegerOrNothing)
{
    struct Case {
        std::optional<QString> stored; // none: no row
        std::optional<std::int64_t> expected;
    };
    // The limit is that of a signed 64-bit number: 9223372036854775807 is read, and one more gives
    // nothing rather than a clamped or wrapped value. One leading sign is accepted, but not a sign
    // alone, two signs, a space or a trailing letter.
    const Case cases[] = {
        { u"2"_qs, 2 },
        { u"+7"_qs, 7 },
        { u"-3"_qs, -3 },
        { u"9223372036854775807"_qs, std::numeric_limits<std::int64_t>::max() },
        { u"9223372036854775808"_qs, std::nullopt },
        { u""_qs, std::nullopt },
        { u"2a"_qs, std::nullopt },
        { u" 2"_qs, std::nullopt },
        { u"+"_qs, std::nullopt },
        { u"+-2"_qs, std::nullopt },
        { u"٣"_qs, std::nullopt }, // a digit of another script
        { std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        // Clears what the opening or the previous case left, so the case without a stored text
        // really has no row.
        exec(QStringLiteral("DELETE FROM schema_metadata"));
        if (c.stored) {
            exec(QStringLiteral("INSERT INTO schema_metadata (key, value) VALUES ('schema_version', ?)"),
                { *c.stored });
        }
        EXPECT_EQ(m_database.schemaVersion(), c.expected) << c.stored.value_or(u"<no row>"_qs).toStdString();
    }
}

TEST_F(AppDatabaseTest, TheFullTextIndexFollowsInsertsDeletesAndTextChangesOnly)
{
    const std::int64_t id = insertRow(u"orange marmalade"_qs);
    EXPECT_EQ(search(u"marmalade"_qs), std::vector<std::int64_t> { id });
    EXPECT_EQ(search(u"mar*"_qs), std::vector<std::int64_t> { id });

    const std::int64_t before = indexWrites();
    // Pinning and copying again leave the searchable text alone, so the index's storage must keep
    // its row count. An index that rewrote the row on every update would slow down each repeated
    // copy.
    exec(QStringLiteral("UPDATE clips SET last_copied_at_ms = 5000, is_pinned = 1 WHERE id = ?"), { id });
    EXPECT_EQ(indexWrites(), before);

    exec(QStringLiteral("UPDATE clips SET searchable_text = 'lemon curd' WHERE id = ?"), { id });
    // The old word must go as well as the new one come; a stale entry would find a clip by text it
    // no longer has.
    EXPECT_TRUE(search(u"marmalade"_qs).empty());
    EXPECT_EQ(search(u"curd"_qs), std::vector<std::int64_t> { id });

    exec(QStringLiteral("DELETE FROM clips WHERE id = ?"), { id });
    EXPECT_TRUE(search(u"curd"_qs).empty());
    // The full-text table takes this insert as a command and not as a row: it fails if the index
    // is found corrupt, and the error would end the test.
    exec(QStringLiteral("INSERT INTO clip_fts(clip_fts) VALUES ('integrity-check')"));
}

TEST_F(AppDatabaseTest, ConstraintsOfTheSchemaHold)
{
    const std::int64_t id = insertRow(u"x"_qs);
    // The statement has to throw. ADD_FAILURE records the miss without throwing, so the remaining
    // constraints are still tried.
    const auto expectConstraint = [&](const QString& sql, const StatementArguments& arguments) {
        try {
            exec(sql, arguments);
            ADD_FAILURE() << "accepted: " << sql.toStdString();
        } catch (const DatabaseError& error) {
            EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT) << error.what();
        }
    };
    expectConstraint(QStringLiteral("UPDATE clips SET ocr_status = 'done' WHERE id = ?"), { id });
    const QString asset
        = QStringLiteral("INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, "
                         "content_hash, byte_size) VALUES (?, 'original', 'image/png', 'media/x', 'h', 1)");
    // This insert succeeds, which shows that the statement itself is valid. The two after it can
    // then fail only for the repeated asset and for the clip id that does not exist.
    exec(asset, { id });
    expectConstraint(asset, { id });
    expectConstraint(asset, { id + 100 }); // no such clip
}

TEST_F(AppDatabaseTest, DeletingAClipDeletesItsAssetsWhicheverConnectionAsks)
{
    const std::int64_t id = insertRow(u"x"_qs);
    exec(QStringLiteral(
             "INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, byte_size) "
             "VALUES (?, 'original', 'image/png', 'media/x', 'h', 1)"),
        { id });
    // SQLite enforces foreign keys per connection. On a connection without the setting this delete
    // would leave the asset row behind.
    exec(QStringLiteral("DELETE FROM clips WHERE id = ?"), { id });
    EXPECT_EQ(int64Of(QStringLiteral("SELECT COUNT(*) FROM clip_assets")), 0);
    EXPECT_EQ(int64Of(QStringLiteral("PRAGMA foreign_keys")), 1); // on a reader too
}

TEST_F(AppDatabaseTest, EveryConnectionKeepsAPageCacheForTwoSearchesOfALongHistory)
{
    const std::int64_t expected = -AppDatabase::cacheKiB; // negative: KiB rather than pages
    EXPECT_EQ(int64Of(QStringLiteral("PRAGMA cache_size")), expected); // a reader
    // The cache size also belongs to a connection and is not stored in the file, so the writer is
    // asked separately from the reader.
    EXPECT_EQ(m_database.writer()->write(
                  [](DatabaseConnection& db) { return db.fetchOneInt64(QStringLiteral("PRAGMA cache_size")); }),
        expected);
}

TEST(AppDatabaseInMemoryTest, IsMigratedLikeAFile)
{
    const AppDatabase database = AppDatabase::inMemory();
    EXPECT_EQ(database.schemaVersion(), 2);
    EXPECT_TRUE(database.quickCheck());
    ClipRepository repository(database);
    EXPECT_EQ(repository.insert(test::sampleClip(u"a"_qs, u"h"_qs, Date { 1 })).kind,
        ClipRepository::InsertOutcome::Kind::inserted);
    // Each plain connection to an in-memory database gets a database of its own, so a count of 1
    // also shows that reading reaches the one that was written.
    EXPECT_EQ(repository.count(), 1);
}

TEST(AppDatabaseOpenTest, ADataRootThatCannotBeMadeIsAnError)
{
    test::TempDataRoot root;
    // A plain file stands where a parent folder would be needed, so the folder below it cannot be
    // made. The expected error is that of the file layer and not a DatabaseError.
    QFile blocker(root.root() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    sim::SimPlatform platform;
    EXPECT_THROW(AppDatabase::open(AppPaths(blocker.fileName() + QStringLiteral("/Plim")), platform.log()),
        AtomicFileError);
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    // An ASSERT is not possible in a function that returns a value. A file that cannot be opened
    // records a failure and gives empty bytes.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void setMode(const QString& path, mode_t mode)
{
    // A failing ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

TEST(AppDatabaseOpenTest, TheFilesOfTheHistoryAreMadePrivateAtEveryOpen)
{
    test::TempDataRoot root;
    sim::SimPlatform platform;
    const AppPaths paths(root.plimDataRoot());
    const QStringList files
        = { paths.database(), paths.database() + u"-wal"_qs, paths.database() + u"-shm"_qs };

    // An earlier version, or the user, left the file open to everyone before this one opens it.
    createFolders(paths.root, 0700);
    {
        DatabaseConnection db(paths.database(), DatabaseConnection::Access::readWrite, {});
        // Creating a table writes the first pages, so the open below meets an existing database
        // and not an empty file.
        db.execute(u"CREATE TABLE earlier (x)"_qs);
    }
    setMode(paths.database(), 0644);
    {
        const AppDatabase first = AppDatabase::open(paths, platform.log());
        // The write puts content in the WAL, so all three files exist for the checks. `first` has
        // to stay open through them, as closing the last connection normally removes the WAL and
        // the shared-memory index.
        ClipRepository(first).insert(test::sampleClip(u"a"_qs, u"h"_qs, Date { 1 }));
        for (const QString& file : files) {
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
        }

        // The files are opened up while the history is open, and the next open closes them again.
        for (const QString& file : files) {
            setMode(file, 0644);
        }
        // Opened while `first` still holds the files, so the modes must be corrected on files in
        // use.
        const AppDatabase second = AppDatabase::open(paths, platform.log());
        for (const QString& file : files) {
            EXPECT_EQ(modeOf(file), mode_t(0600)) << file.toStdString();
        }
        EXPECT_EQ(ClipRepository(second).count(), 1);
    }
}

// In a child process: enters a user and mount namespace of its own and mounts a fresh tmpfs with
// `options` at `mountPoint`. False where the kernel does not allow that.
bool mountOwnFileSystem(const QByteArray& mountPoint, const char* options)
{
    const auto writeFile = [](const char* path, const QByteArray& text) {
        // There is no O_CREAT, because the kernel provides these files. Each text goes out in a
        // single write, and a short one counts as failure.
        const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
        const bool written = fd >= 0 && ::write(fd, text.constData(), std::size_t(text.size())) == text.size();
        if (fd >= 0) {
            ::close(fd);
        }
        return written;
    };
    // Both ids are read before unshare: in the new namespace, until the maps are written, the
    // calls would no longer return the real ones.
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray gid = QByteArray::number(::getgid());
    // The order matters. An unprivileged process may write its group map only after denying
    // setgroups, and the mount calls need the rights that the new namespace gives. Making the
    // mount tree private first keeps the new file system from showing up outside. The first step
    // that fails ends the chain.
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && writeFile("/proc/self/setgroups", "deny")
        && writeFile("/proc/self/uid_map", "0 " + uid + " 1") && writeFile("/proc/self/gid_map", "0 " + gid + " 1")
        && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, options) == 0;
}

// A data disk mounted read-only: the history on it is opened for reading only, and a disk without
// one the program can read is told as such, never as a history file that could not be made
// private. Run in a child process with a user and mount namespace of its own, where a file system
// can be mounted and then remounted read-only; skipped where the kernel does not allow that.
enum class ReadOnlyDisk {
    empty, // no history yet
    closedHistory, // the program ended as usual: everything is in the main file
    walLeft, // the program ended without folding its WAL in
};

class ReadOnlyDiskTest : public ::testing::TestWithParam<ReadOnlyDisk> { };

TEST_P(ReadOnlyDiskTest, OpensTheHistoryForReadingOrTellsTheDisk)
{
    // These are the child's exit codes. The value 77 stands apart from the results: it says that
    // the disk could not be set up, and the parent then skips the test.
    enum Outcome {
        toldAsReadOnly = 0,
        readable = 1,
        toldOtherwise = 2,
        openedEmpty = 3,
        wrongRows = 4,
        wrote = 5,
        filesChanged = 6,
        notMarked = 7,
        noNamespace = 77
    };
    test::TempDataRoot root;
    const QString mountPoint = root.root() + u"/disk"_qs;
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Every path in this branch has to end in _exit. Returning would run the remaining tests a
    // second time in the child, and a normal exit would also run the exit handlers copied from the
    // parent.
    if (child == 0) {
        const QByteArray disk = QFile::encodeName(mountPoint);
        if (!mountOwnFileSystem(disk, "mode=0700")) {
            ::_exit(noNamespace);
        }
        sim::SimPlatform platform;
        const AppPaths paths(mountPoint + u"/Plim"_qs);
        const QStringList files
            = { paths.database(), paths.database() + u"-wal"_qs, paths.database() + u"-shm"_qs };
        try {
            switch (GetParam()) {
            case ReadOnlyDisk::empty:
                // Only the folder is made, so the later open would have to create the database on
                // a disk that no longer takes writes.
                createFolders(paths.root, 0700);
                break;
            case ReadOnlyDisk::closedHistory: {
                // `made` is destroyed at the end of this case, which closes the history and folds
                // its WAL into the main file before the remount.
                const AppDatabase made = AppDatabase::open(paths, platform.log());
                ClipRepository(made).insert(test::sampleClip(u"kept words"_qs, u"h"_qs, Date { 1 }));
                break;
            }
            case ReadOnlyDisk::walLeft: {
                // The files as they lie while the program still has them open.
                const AppPaths elsewhere(root.root() + u"/made"_qs);
                // The history is made off the disk and only copied there. Made in place, its
                // closing at the end of this case would fold the WAL in and remove it, and this
                // would be the same case as closedHistory.
                const AppDatabase made = AppDatabase::open(elsewhere, platform.log());
                ClipRepository(made).insert(test::sampleClip(u"kept words"_qs, u"h"_qs, Date { 1 }));
                createFolders(paths.root, 0700);
                for (const QString& suffix : { u""_qs, u"-wal"_qs, u"-shm"_qs }) {
                    if (!QFile::copy(elsewhere.database() + suffix, paths.database() + suffix)) {
                        ::_exit(noNamespace);
                    }
                }
                break;
            }
            }
        } catch (const Error&) {
            ::_exit(noNamespace);
        }
        // The kernel refuses a read-only remount while a file on the disk is open for writing, so
        // the databases above must be closed by now.
        if (::mount(nullptr, disk.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            ::_exit(noNamespace);
        }
        std::vector<QByteArray> before;
        for (const QString& file : files) {
            // A missing file is noted as empty bytes, here and in the comparison below. A WAL or
            // index that appears with content therefore counts as a change.
            before.push_back(QFileInfo::exists(file) ? bytesOf(file) : QByteArray());
        }
        try {
            const AppDatabase again = AppDatabase::open(paths, platform.log());
            if (!again.isReadOnly()) {
                ::_exit(notMarked);
            }
            const ClipRepository repository(again);
            // Searches as well as counts, so the full-text index too has to be readable without
            // any write.
            const std::vector<std::int64_t> found = again.writer()->read([](DatabaseConnection& db) {
                return db.fetchInt64s(u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH 'kept'"_qs);
            });
            if (repository.count() == 0) {
                ::_exit(openedEmpty);
            }
            if (repository.count() != 1 || found.size() != 1) {
                ::_exit(wrongRows);
            }
            try {
                // The insert has to fail with a DatabaseError. Another kind of Error would reach
                // the outer catch and be judged there by its message.
                repository.insert(test::sampleClip(u"new"_qs, u"n"_qs, Date { 2 }));
                ::_exit(wrote);
            } catch (const DatabaseError&) {
            }
            for (std::size_t i = 0; i < before.size(); ++i) {
                const QString& file = files[qsizetype(i)];
                if ((QFileInfo::exists(file) ? bytesOf(file) : QByteArray()) != before[i]) {
                    ::_exit(filesChanged);
                }
            }
        } catch (const Error& error) {
            // The message has to say that the disk is read-only and name the data folder. For a
            // disk with a history this result is wrong as well, since the parent expects
            // `readable` there.
            const bool told = error.message().contains(u"read-only"_qs)
                && error.message().contains(paths.root) && !error.message().contains(u"private to you"_qs);
            ::_exit(told ? toldAsReadOnly : toldOtherwise);
        }
        ::_exit(readable);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal, such as after a crash, has no exit code and fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == noNamespace) {
        GTEST_SKIP() << "no user and mount namespace for a read-only disk here";
    }
    EXPECT_EQ(WEXITSTATUS(status), GetParam() == ReadOnlyDisk::empty ? toldAsReadOnly : readable);
}

// The function turns each value into the last part of the test's name, so a failure names the
// state of the disk.
INSTANTIATE_TEST_SUITE_P(AppDatabaseOpenTest, ReadOnlyDiskTest,
    ::testing::Values(ReadOnlyDisk::empty, ReadOnlyDisk::closedHistory, ReadOnlyDisk::walLeft),
    [](const ::testing::TestParamInfo<ReadOnlyDisk>& info) {
        switch (info.param) {
        case ReadOnlyDisk::empty:
            return "Empty";
        case ReadOnlyDisk::closedHistory:
            return "ClosedHistory";
        case ReadOnlyDisk::walLeft:
            return "WalLeft";
        }
        return "";
    });

// A file of a newer version of the program: refused before anything writes to it, whatever its
// journal mode, so that the newer program finds it as it left it.
enum class NewerFile {
    wal, // checkpointed: all in the main file
    rollbackJournal,
    walNotCheckpointed, // the newer program ended without folding its WAL in
};

class NewerSchemaTest : public ::testing::TestWithParam<NewerFile> { };

TEST_P(NewerSchemaTest, IsRefusedAndLeftByteForByte)
{
    test::TempDataRoot root;
    sim::SimPlatform platform;
    const AppPaths made(root.root() + u"/made"_qs);
    // The smallest version that must be refused: with a current version of 2 this is 3.
    const int newer = Schema::currentVersion + 1;
    {
        // The file starts as a real history of the current version, and only its version row is
        // raised afterwards, so nothing else about it can cause the refusal.
        const AppDatabase current = AppDatabase::open(made, platform.log());
        ClipRepository(current).insert(test::sampleClip(u"kept"_qs, u"h"_qs, Date { 1 }));
    }
    const AppPaths paths(root.plimDataRoot());
    createFolders(paths.root, 0700);
    {
        DatabaseConnection db(made.database(), DatabaseConnection::Access::readWrite, {});
        db.fetchOneText(GetParam() == NewerFile::rollbackJournal ? u"PRAGMA journal_mode = DELETE"_qs
                                                                 : u"PRAGMA journal_mode = WAL"_qs);
        // Keeps SQLite from folding the WAL in by itself, so the new version number stays there
        // until the connection closes.
        db.execute(u"PRAGMA wal_autocheckpoint = 0"_qs);
        db.execute(u"UPDATE schema_metadata SET value = ? WHERE key = 'schema_version'"_qs,
            { QString::number(newer) });
        // In this case the main file alone still holds the old version. A check that ignored the
        // WAL would take the history for a current one.
        if (GetParam() == NewerFile::walNotCheckpointed) {
            // A copy taken while the newer program still has the file open.
            ASSERT_TRUE(QFile::copy(made.database(), paths.database()));
            ASSERT_TRUE(QFile::copy(made.database() + u"-wal"_qs, paths.database() + u"-wal"_qs));
        }
    }
    // The connection is closed by now, and closing folded any WAL in, so the main file alone is
    // complete.
    if (GetParam() != NewerFile::walNotCheckpointed) {
        ASSERT_TRUE(QFile::copy(made.database(), paths.database()));
    }
    const QStringList files = QDir(paths.root).entryList(QDir::Files, QDir::Name);
    std::vector<QByteArray> before;
    for (const QString& file : files) {
        before.push_back(bytesOf(paths.root + file));
    }

    try {
        // The open has to throw; FAIL records the miss and leaves the test.
        AppDatabase::open(paths, platform.log());
        FAIL() << "opened";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(
            error.message().startsWith(u"The history database was made by a newer version of Plim"_qs))
            << error.what();
        EXPECT_TRUE(error.message().contains(QString::number(newer))) << error.what();
    }
    const QStringList after = QDir(paths.root).entryList(QDir::Files, QDir::Name);
    // Compares only the files that were there before. Added or removed ones are caught by the two
    // name lists below.
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(bytesOf(paths.root + files[qsizetype(i)]), before[i]) << files[qsizetype(i)].toStdString();
    }
    // Only SQLite's shared-memory index may join a WAL it had to read.
    QStringList expected = files;
    if (GetParam() == NewerFile::walNotCheckpointed) {
        expected.append(u"plim.sqlite-shm"_qs);
        // The listing is sorted by name and -shm comes before -wal, so the appended name has to
        // move between the database and its WAL.
        expected.sort();
    }
    EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(AppDatabaseOpenTest, NewerSchemaTest,
    ::testing::Values(NewerFile::wal, NewerFile::rollbackJournal, NewerFile::walNotCheckpointed),
    [](const ::testing::TestParamInfo<NewerFile>& info) {
        switch (info.param) {
        case NewerFile::wal:
            return "Wal";
        case NewerFile::rollbackJournal:
            return "RollbackJournal";
        case NewerFile::walNotCheckpointed:
            return "WalNotCheckpointed";
        }
        return "";
    });

TEST(AppDatabaseWriterTest, ANewerSchemaIsRefusedBeforeAnyMigration)
{
    // A newer program that, say, folded "v2" into something else: migrating it here would write.
    auto writer = std::make_shared<DatabaseQueue>(u":memory:"_qs);
    // Running only the first migration leaves the later ones pending, so an opening that migrated
    // before checking the version would show in the list of applied ones.
    DatabaseMigrator v1Only;
    v1Only.registerMigration(u"v1"_qs, &Schema::migrateV1);
    v1Only.migrate(*writer);
    writer->write([](DatabaseConnection& db) {
        db.execute(u"UPDATE schema_metadata SET value = ? WHERE key = 'schema_version'"_qs,
            { QString::number(Schema::currentVersion + 5) });
    });
    // The test keeps its own share of the queue, so the in-memory database outlives the failed
    // construction and can be examined.
    EXPECT_THROW(AppDatabase { writer }, DatabaseError);
    EXPECT_EQ(writer->read([](DatabaseConnection& db) { return DatabaseMigrator::appliedIdentifiers(db); }),
        QStringList { u"v1"_qs });

    // The current version and older ones open as before.
    writer->write([](DatabaseConnection& db) {
        db.execute(u"UPDATE schema_metadata SET value = '1' WHERE key = 'schema_version'"_qs);
    });
    // The stored version 1 is older than the program's, so the pending migrations run, and the
    // version then reads as the current one.
    const AppDatabase opened { writer };
    EXPECT_EQ(opened.schemaVersion(), Schema::currentVersion);
}

} // namespace
} // namespace plim

namespace plim {
namespace {

// Runs `body` in a child process and returns its exit code, or nullopt when it has not ended
// within the deadline (it is then killed): opening a pipe or reading one can wait for good.
std::optional<int> exitCodeWithin(std::chrono::seconds deadline, const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        // The codes 100 and 101 are this helper's own, the second for an exception that left
        // `body`. Results returned by `body` should stay clear of both.
        int code = 100;
        try {
            code = body();
        } catch (...) {
            // No exception may get out of the child, or it would carry on through the copied test
            // program.
            code = 101;
        }
        ::_exit(code);
    }
    // The child's descriptor becomes readable when it ends: wait on it, up to the deadline.
    const int ended = int(::syscall(SYS_pidfd_open, child, 0));
    pollfd watch { ended, POLLIN, 0 };
    // The deadline is passed in milliseconds, so 60 seconds become 60000. Only a result of 1 means
    // that the child ended: 0 is a timeout and -1 an error.
    const bool inTime = ended >= 0
        && ::poll(&watch, 1, int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline).count())) == 1;
    if (ended >= 0) {
        ::close(ended);
    }
    if (!inTime) {
        ::kill(child, SIGKILL);
    }
    // Also done after a kill, so that no ended child is left uncollected.
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed within the deadline gives nullopt too, as it has no exit code.
    return inTime && WIFEXITED(status) ? std::optional(WEXITSTATUS(status)) : std::nullopt;
}

// A history file that is a link or no file at all: the open refuses it without waiting on it and
// without changing the mode of anything a link points at.
TEST(AppDatabaseOpenTest, LinksAndOtherFilesInPlaceOfTheHistoryAreRefused)
{
    enum Outcome { refused = 0, opened = 1, otherError = 2 };
    enum class Kind { linkToAFile, pipe };
    // The suffix picks which of the history's files is replaced: an empty one is the database
    // itself, the others its WAL and its shared-memory index.
    const struct {
        const char* what;
        const char* suffix;
        Kind kind;
    } cases[] = {
        { "the database a link to another file", "", Kind::linkToAFile },
        { "the WAL a link to another file", "-wal", Kind::linkToAFile },
        { "the index a link to another file", "-shm", Kind::linkToAFile },
        { "the database a pipe", "", Kind::pipe },
        { "the WAL a pipe", "-wal", Kind::pipe },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot root;
        const AppPaths paths(root.plimDataRoot());
        createFolders(paths.root, 0700);
        const QString file = paths.database() + QString::fromLatin1(c.suffix);
        const QString target = root.root() + u"/someone-elses-file"_qs;
        if (c.kind == Kind::linkToAFile) {
            QFile other(target);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("the user's own file");
            other.close();
            // The mode is deliberately wider than the 0600 given to the history's files, so a
            // change of mode made through the link would be visible on the target.
            setMode(target, 0644);
            ASSERT_TRUE(QFile::link(target, file));
        } else {
            // Opening a pipe for reading normally waits until someone opens it for writing, and
            // here nobody does. This is why the open runs in a child with a deadline.
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        }
        const std::optional<int> outcome = exitCodeWithin(std::chrono::seconds(60), [&] {
            sim::SimPlatform platform;
            try {
                AppDatabase::open(paths, platform.log());
                return int(opened);
            } catch (const DatabaseError& error) {
                // A refusal has to name the very file that was replaced; any other DatabaseError
                // counts as the wrong answer.
                return error.message().contains(file) ? int(refused) : int(otherError);
            }
        });
        EXPECT_EQ(outcome, std::optional(int(refused))) << "nullopt: the open waited on the pipe";
        if (c.kind == Kind::linkToAFile) {
            // The link's target must keep both its mode and its content.
            EXPECT_EQ(modeOf(target), mode_t(0644));
            EXPECT_EQ(bytesOf(target), QByteArray("the user's own file"));
        }
    }
}

// A history whose full-text index has damaged pages would fail every copy: it is set aside,
// never deleted, and a new history starts in its place.
TEST(AppDatabaseOpenTest, ADamagedHistoryIsSetAsideAndANewOneStarted)
{
    test::TempDataRoot root;
    sim::SimPlatform platform;
    const AppPaths paths(root.plimDataRoot());
    std::int64_t damagedPage = 0;
    std::int64_t pageSize = 0;
    {
        // The block closes the history, which folds the WAL into the main file. Otherwise an
        // intact copy of the page in the WAL could hide the damage done below.
        const AppDatabase made = AppDatabase::open(paths, platform.log());
        ClipRepository repository(made);
        for (int i = 0; i < 50; ++i) {
            repository.insert(test::sampleClip(u"words to index %1"_qs.arg(i), u"h%1"_qs.arg(i), Date { double(i) }));
        }
        made.writer()->read([&](DatabaseConnection& db) {
            // Looks up the page where this table, part of the full-text index's own storage,
            // begins. The clips table itself stays whole.
            damagedPage = db.fetchOneInt64(u"SELECT rootpage FROM sqlite_master WHERE name = 'clip_fts_config'"_qs)
                              .value_or(0);
            pageSize = db.fetchOneInt64(u"PRAGMA page_size"_qs).value_or(0);
            return 0;
        });
    }
    // Catches the 0 that stands for a failed look-up, and page 1, which holds the file header;
    // overwriting that would make the file no database at all.
    ASSERT_GT(damagedPage, 1);
    {
        QFile file(paths.database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // SQLite numbers pages from 1: with pages of 4096 bytes, page 5 starts at 4 * 4096 =
        // 16384.
        ASSERT_TRUE(file.seek((damagedPage - 1) * pageSize));
        file.write(QByteArray(qsizetype(pageSize), '\xa5'));
    }
    // Read only after the block above has closed the file, so the overwritten page is included.
    const QByteArray damaged = bytesOf(paths.database());

    const AppDatabase reopened = AppDatabase::open(paths, platform.log());
    ClipRepository repository(reopened);
    EXPECT_EQ(repository.insert(test::sampleClip(u"after"_qs, u"a"_qs, Date { 100 })).kind,
        ClipRepository::InsertOutcome::Kind::inserted);
    // Only the new clip counts: none of the 50 earlier ones is carried over.
    EXPECT_EQ(repository.count(), 1);
    ASSERT_TRUE(reopened.damagedFileSetAside().has_value());
    const QString aside = *reopened.damagedFileSetAside();
    // Only the beginning of the name is checked; what follows the last hyphen is left open.
    EXPECT_TRUE(aside.startsWith(paths.database() + u".damaged-"_qs)) << aside.toStdString();
    EXPECT_EQ(bytesOf(aside), damaged) << "the damaged file is kept as it was";
    EXPECT_TRUE(platform.log().contains(u"database"_qs, aside, LogLevel::error));
}

// Started with no room on the data disk: the history opens for reading, or an empty one stands
// in, and the program runs on. Run in a child with a user and mount namespace of its own, where
// a small file system can be mounted and filled; skipped where the kernel does not allow that.
TEST(AppDatabaseOpenTest, AFullDiskLeavesTheHistoryReadable)
{
    // The child's exit codes. Here 0 is the wanted result for both cases, and 77 again means that
    // the disk could not be set up.
    enum Outcome {
        readable = 0,
        threw = 1,
        notMarked = 2,
        wrongRows = 3,
        notFull = 4,
        noNamespace = 77
    };
    const struct {
        const char* what;
        bool withHistory;
    } cases[] = {
        { "a history made before the disk filled", true },
        { "no history yet", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot root;
        const QString mountPoint = root.root() + u"/disk"_qs;
        ASSERT_TRUE(QDir().mkpath(mountPoint));
        const std::optional<int> outcome = exitCodeWithin(std::chrono::seconds(120), [&] {
            // The limit of 4 MiB makes the disk quick to fill, while leaving room for a fresh
            // history.
            if (!mountOwnFileSystem(QFile::encodeName(mountPoint), "mode=0700,size=4m")) {
                return int(noNamespace);
            }
            sim::SimPlatform platform;
            const AppPaths paths(mountPoint + u"/Plim"_qs);
            createFolders(paths.root, 0700);
            if (c.withHistory) {
                // Closed again before the filling starts, so its WAL is folded in while there is
                // still room.
                const AppDatabase made = AppDatabase::open(paths, platform.log());
                ClipRepository(made).insert(test::sampleClip(u"kept words"_qs, u"h"_qs, Date { 1 }));
            }
            // Fill the disk to the last byte.
            QFile filler(mountPoint + u"/filler"_qs);
            // Without a buffer, each write reports at once whether the disk took it. A buffered
            // file could accept a block and fail only later.
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
                return int(noNamespace);
            }
            const QByteArray block(4096, 'f');
            // Ends at the first block that is not taken in full.
            while (filler.write(block) == block.size()) {
            }
            filler.close();
            try {
                const AppDatabase again = AppDatabase::open(paths, platform.log());
                // The history has to report both that it is read-only and that a full disk is the
                // cause, and each has its own code when missing.
                if (!again.isReadOnly()) {
                    return int(notMarked);
                }
                if (!again.isDiskFull()) {
                    return int(notFull);
                }
                // Without an earlier history the open still succeeds and shows an empty one, so
                // the expected count is 0.
                if (ClipRepository(again).count() != (c.withHistory ? 1 : 0)) {
                    return int(wrongRows);
                }
            } catch (const Error&) {
                return int(threw);
            }
            return int(readable);
        });
        // There is no value when the child was killed at the deadline or crashed.
        ASSERT_TRUE(outcome.has_value());
        if (*outcome == noNamespace) {
            // Skipping leaves the whole test, so the second case is not tried either.
            GTEST_SKIP() << "no user and mount namespace for a small disk here";
        }
        EXPECT_EQ(*outcome, int(readable));
    }
}

} // namespace
} // namespace plim
