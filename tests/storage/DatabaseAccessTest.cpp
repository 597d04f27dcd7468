/*
 * Runs the database layer against real SQLite databases: statements and typed rows, the pool, the
 * one-connection queue and the migrator. The fixture gives each of its cases a new file with an
 * empty items table. A change usually goes in through write() and is checked by a read() after
 * that write has returned or thrown, so the checks see what was committed and not what a
 * transaction still held. The threaded cases order their threads with promises or a condition
 * variable instead of sleeping. The migrator cases reuse the fixture and its table, while the
 * queue case runs in memory without them.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"
#include "storage/DatabaseMigrator.h"
#include "storage/DatabasePool.h"
#include "storage/DatabaseQueue.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

namespace plim {
namespace {

using namespace std::chrono_literals;

// A failure guard for the threaded cases: a wrong implementation fails the test instead of
// hanging it. Nothing waits on it for timing.
constexpr auto hangGuard = 30s;

// The member order matters: members are destroyed in reverse, so the pool goes before the
// temporary directory that holds its file. The constructor also relies on m_dir and
// m_configuration being built already when it opens the pool.
class DatabaseAccessTest : public ::testing::Test {
protected:
    DatabaseAccessTest()
    {
        m_configuration.label = QStringLiteral("Test");
        m_configuration.busyMode = DatabaseConfiguration::BusyMode::timeout;
        // Cases below depend on these numbers: the 5 seconds are read back as 5000 milliseconds,
        // and the 4 readers are the number that has to meet inside their reads.
        m_configuration.busyTimeoutSeconds = 5;
        m_configuration.maximumReaderCount = 4;
        // SQLite's own default for synchronous is FULL, so reading NORMAL back from a connection
        // proves that this statement ran on it.
        m_configuration.prepareStatements = { QStringLiteral("PRAGMA synchronous = NORMAL") };
        m_pool = std::make_unique<DatabasePool>(path(), m_configuration);
        m_pool->write([](DatabaseConnection& db) {
            db.execute(
                QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, amount INTEGER)"));
        });
    }

    QString path() const { return m_dir.filePath(QStringLiteral("test.sqlite")); }

    // COUNT(*) gives 0 for an empty table, never NULL, so -1 can only mean that no value came back
    // and it matches no expected count.
    std::int64_t itemCount()
    {
        return m_pool->read([](DatabaseConnection& db) {
            return db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM items")).value_or(-1);
        });
    }

    QTemporaryDir m_dir;
    DatabaseConfiguration m_configuration;
    std::unique_ptr<DatabasePool> m_pool;
};

TEST_F(DatabaseAccessTest, ScriptsConsumeTheirArgumentsInOrderAcrossStatements)
{
    m_pool->write([](DatabaseConnection& db) {
        // The script has three placeholders in two statements: the first takes "first" and 1, the
        // second takes "second". The comment between them and the literal NULL use up no argument.
        db.execute(QStringLiteral("INSERT INTO items (name, amount) VALUES (?, ?);\n"
                                  "-- a comment between statements\n"
                                  "INSERT INTO items (name, amount) VALUES (?, NULL);"),
            { QStringLiteral("first"), 1, QStringLiteral("second") });
    });
    const std::vector<Row> rows = m_pool->read([](DatabaseConnection& db) {
        return db.fetchAll(QStringLiteral("SELECT name AS label, amount FROM items ORDER BY id"));
    });
    ASSERT_EQ(rows.size(), 2u);
    // The column is looked up by its alias, label, and not by the table's own name for it.
    EXPECT_EQ(rows[0].text(u"label"), QStringLiteral("first"));
    EXPECT_EQ(rows[0].int64(u"amount"), 1);
    EXPECT_EQ(rows[1].text(u"label"), QStringLiteral("second"));
    EXPECT_EQ(rows[1].optionalInt64(u"amount"), std::nullopt);
}

TEST_F(DatabaseAccessTest, ArgumentCountsThatDoNotMatchThePlaceholdersAreRefused)
{
    const QString insert = QStringLiteral("INSERT INTO items (name, amount) VALUES (?, ?)");
    // Two placeholders are offered none, one and three arguments, so both too few and too many are
    // covered.
    const std::vector<StatementArguments> wrong
        = { {}, { QStringLiteral("a") }, { QStringLiteral("a"), 1, 2 } };
    for (const StatementArguments& arguments : wrong) {
        EXPECT_THROW(
            m_pool->write([&](DatabaseConnection& db) { db.execute(insert, arguments); }), DatabaseError)
            << arguments.size() << " arguments";
        // The same lists go through fetchAll, because a statement that is fetched has to check its
        // arguments as strictly as one that is executed.
        EXPECT_THROW(
            m_pool->write([&](DatabaseConnection& db) { db.fetchAll(insert, arguments); }), DatabaseError);
    }
    // In a script: the second statement lacks its argument, and the first is rolled back with it.
    EXPECT_THROW(m_pool->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO items (name) VALUES (?); INSERT INTO items (name) VALUES (?)"),
            { QStringLiteral("only one") });
    }),
        DatabaseError);
    // The first statement of the script had its argument and could run; a count of 0 shows that
    // its row did not outlive the error.
    EXPECT_EQ(itemCount(), 0);
}

TEST_F(DatabaseAccessTest, ValuesKeepTheirTypesAndTextsSurviveWhole)
{
    // The emoji is several code points held together by joiners, each person outside the 16-bit
    // range. The NUL is in the middle, so code that took the text for a C string would lose
    // "inside".
    const QString text
        = QStringLiteral("Grüße 👩‍👩‍👧 and a NUL") + QChar(0) + QStringLiteral("inside");
    // Both ends of the 64-bit range show that no value passes through a double on the way: the
    // maximum, 2^63 - 1, would be rounded to 2^63 there.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    const std::int64_t small = std::numeric_limits<std::int64_t>::min();
    m_pool->write([&](DatabaseConnection& db) {
        // The empty optional is bound as NULL, not as an empty text; the second row's name is read
        // back as nullopt below.
        db.execute(QStringLiteral("INSERT INTO items (name, amount) VALUES (?, ?), (?, ?)"),
            { text, big, std::optional<QString>(), small });
    });
    const std::vector<Row> rows = m_pool->read([](DatabaseConnection& db) {
        return db.fetchAll(QStringLiteral("SELECT * FROM items ORDER BY id"));
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].text(u"name"), text);
    EXPECT_EQ(rows[0].int64(u"amount"), big);
    EXPECT_EQ(rows[1].optionalText(u"name"), std::nullopt);
    EXPECT_EQ(rows[1].int64(u"amount"), small);
    EXPECT_EQ(rows[0].columnNames(), (std::vector<QString> { u"id"_qs, u"name"_qs, u"amount"_qs }));
}

TEST_F(DatabaseAccessTest, TypedReadsRefuseMissingColumnsNullsAndOtherTypes)
{
    m_pool->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO items (name, amount) VALUES ('seven', NULL)"));
    });
    // The row is used after the read has returned, so it has to hold its values itself and not
    // point into a statement. The dereference relies on the one row inserted above.
    const Row row = *m_pool->read(
        [](DatabaseConnection& db) { return db.fetchOne(QStringLiteral("SELECT name, amount FROM items")); });
    EXPECT_THROW(row.text(u"missing"), DatabaseError);
    EXPECT_THROW(row.int64(u"amount"), DatabaseError); // NULL where a value is required
    EXPECT_THROW(row.int64(u"name"), DatabaseError); // a text is no integer
    EXPECT_THROW(row.boolean(u"name"), DatabaseError);
    // The same NULL that int64() refuses is an ordinary answer here: the optional reads are the
    // ones for columns that may be NULL.
    EXPECT_EQ(row.optionalInt64(u"amount"), std::nullopt);
}

TEST_F(DatabaseAccessTest, FirstColumnFetchesAndTheLastInsertedRow)
{
    const std::int64_t id = m_pool->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO items (name, amount) VALUES ('a', 1), ('b', 2)"));
        return db.lastInsertedRowID();
    });
    // One INSERT adds two rows to an empty table, which get the ids 1 and 2; the id reported is
    // that of the last one.
    EXPECT_EQ(id, 2);
    m_pool->read([](DatabaseConnection& db) {
        EXPECT_EQ(db.fetchInt64s(QStringLiteral("SELECT amount FROM items ORDER BY id")),
            (std::vector<std::int64_t> { 1, 2 }));
        EXPECT_EQ(db.fetchTexts(QStringLiteral("SELECT name FROM items ORDER BY id")),
            (QStringList { u"a"_qs, u"b"_qs }));
        EXPECT_EQ(db.fetchOneText(QStringLiteral("SELECT name FROM items WHERE amount = ?"), { 2 }), u"b"_qs);
        // No row at all and a row holding NULL, as in the next check, both come back as nullopt,
        // so a caller cannot tell them apart by the result.
        EXPECT_EQ(
            db.fetchOneInt64(QStringLiteral("SELECT amount FROM items WHERE amount > 5")), std::nullopt);
        EXPECT_EQ(db.fetchOneInt64(QStringLiteral("SELECT NULL")), std::nullopt);
        // SQLite has no boolean type: EXISTS yields the integer 1, which the fetch turns into
        // true.
        EXPECT_EQ(
            db.fetchOneBool(QStringLiteral("SELECT EXISTS(SELECT 1 FROM items WHERE name = ?)"), { u"a"_qs }),
            true);
        EXPECT_EQ(db.fetchOneInteger(QStringLiteral("SELECT COUNT(*) FROM items")), 2);
        // The integer fetch of every row has no room for NULL.
        EXPECT_THROW(db.fetchInt64s(QStringLiteral("SELECT NULL")), DatabaseError);
    });
}

TEST_F(DatabaseAccessTest, AWriteCommitsOrRollsBackAndRethrows)
{
    // Abort does not derive from std::exception, so the rollback has to work for whatever type is
    // thrown, and the caller has to get that very type back.
    struct Abort { };
    EXPECT_THROW(m_pool->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('lost')"));
        throw Abort {};
    }),
        Abort);
    EXPECT_EQ(itemCount(), 0);

    // A try block instead of EXPECT_THROW, since the codes carried by the error are checked too.
    try {
        m_pool->write([](DatabaseConnection& db) {
            db.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'kept?')"));
            // The first insert succeeds and this one repeats its id 1. The count of 0 afterwards
            // shows that the whole write is undone, not just the statement that failed.
            db.execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'twice')"));
        });
        ADD_FAILURE() << "expected a constraint failure";
    } catch (const DatabaseError& error) {
        // The extended code holds the plain one in its low byte: 1555 & 0xff is 19,
        // SQLITE_CONSTRAINT. Callers can therefore test for the general kind of failure or for the
        // exact one.
        EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT);
        EXPECT_EQ(error.extendedResultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    EXPECT_EQ(itemCount(), 0);

    // A write after two failed ones shows that neither left a transaction open on the writer.
    m_pool->write(
        [](DatabaseConnection& db) { db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('ok')")); });
    EXPECT_EQ(itemCount(), 1);
}

TEST_F(DatabaseAccessTest, AWriteStartedInsideAWriteIsRefusedRatherThanHanging)
{
    // The inner write runs on the thread that is already inside the outer one. Waiting for its
    // turn would mean waiting for itself, so it has to throw; the error then leaves the outer
    // write as well.
    EXPECT_THROW(m_pool->write([this](DatabaseConnection&) {
        m_pool->write([](DatabaseConnection& db) { db.execute(QStringLiteral("DELETE FROM items")); });
    }),
        DatabaseError);
    // The writer is free again afterwards.
    m_pool->write(
        [](DatabaseConnection& db) { db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('x')")); });
    EXPECT_EQ(itemCount(), 1);
}

TEST_F(DatabaseAccessTest, EveryConnectionOfThePoolIsConfigured)
{
    // One function asks both the writer and a reader, so the two are held to the same expected
    // list. The fixture does not set foreign_keys itself; that value comes from the layer.
    const auto settings = [](DatabaseConnection& db) {
        return std::vector<std::optional<std::int64_t>> { db.fetchOneInt64(
                                                              QStringLiteral("PRAGMA foreign_keys")),
            db.fetchOneInt64(QStringLiteral("PRAGMA synchronous")),
            db.fetchOneInt64(QStringLiteral("PRAGMA busy_timeout")) };
    };
    const std::vector<std::optional<std::int64_t>> expected { 1, 1, 5000 }; // on, NORMAL, 5 s
    EXPECT_EQ(m_pool->write(settings), expected);
    EXPECT_EQ(m_pool->read(settings), expected);
    // Write-ahead logging is what lets a read go on beside a write, which the next case depends
    // on.
    EXPECT_EQ(m_pool->read([](DatabaseConnection& db) {
        return db.fetchOneText(QStringLiteral("PRAGMA journal_mode"));
    }),
        u"wal"_qs);
    // Readers cannot write.
    EXPECT_THROW(
        m_pool->read([](DatabaseConnection& db) { db.execute(QStringLiteral("DELETE FROM items")); }),
        DatabaseError);
}

TEST_F(DatabaseAccessTest, AReadSeesOneStateWhileAWriteCommitsBesideIt)
{
    std::promise<void> firstLookDone;
    std::promise<void> writeCommitted;
    auto reader = std::async(std::launch::async, [&] {
        return m_pool->read([&](DatabaseConnection& db) {
            // The count comes before the signal, so the read has already looked at the database
            // when the write begins. Signalled earlier, the first look might come after the commit
            // and find 1.
            const auto before = db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM items"));
            firstLookDone.set_value();
            writeCommitted.get_future().wait();
            const auto after = db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM items"));
            return std::pair { before, after };
        });
    });
    ASSERT_EQ(firstLookDone.get_future().wait_for(hangGuard), std::future_status::ready);
    // The write does not wait for the read.
    m_pool->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('new')"));
    });
    // Set only once write() has returned, so the second count is made after the commit and would
    // see the new row if the read did not keep to its first state.
    writeCommitted.set_value();
    ASSERT_EQ(reader.wait_for(hangGuard), std::future_status::ready);
    const auto [before, after] = reader.get();
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
    // A new read does see the row: the older state belonged to the read that was under way, not to
    // the connections.
    EXPECT_EQ(itemCount(), 1);
}

TEST_F(DatabaseAccessTest, UpToTheReaderCountReadsRunAtTheSameTime)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Counts arrivals and is never lowered, so the condition stays true for readers that wake
    // late. The 4 it is compared with is the fixture's maximumReaderCount, and the two have to
    // change together.
    int inside = 0;
    std::vector<std::future<bool>> reads;
    for (int i = 0; i < m_configuration.maximumReaderCount; ++i) {
        reads.push_back(std::async(std::launch::async, [&] {
            return m_pool->read([&](DatabaseConnection& db) {
                db.fetchOneInt64(QStringLiteral("SELECT COUNT(*) FROM items"));
                // Waiting on the condition releases this mutex, which lets the next reader in to
                // count itself. If only three could run at once, the count would stay at 3 until
                // the guard ran out and those reads returned false.
                std::unique_lock lock(mutex);
                ++inside;
                changed.notify_all();
                // Only reads that run side by side can all be here at once.
                return changed.wait_for(lock, hangGuard, [&] { return inside == 4; });
            });
        }));
    }
    for (auto& read : reads) {
        EXPECT_TRUE(read.get());
    }
}

TEST_F(DatabaseAccessTest, AFileLockedByAnotherConnectionFailsAtOnceWithoutABusyWait)
{
    DatabaseConfiguration impatient; // the default: no busy wait
    // A second pool on the same file has connections of its own, so the two meet at SQLite's file
    // lock and not at a lock inside one pool.
    DatabasePool other(path(), impatient);
    std::promise<void> holding;
    std::promise<void> release;
    auto writer = std::async(std::launch::async, [&] {
        m_pool->write([&](DatabaseConnection& db) {
            db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('held')"));
            // Signalled after the INSERT, when the transaction surely holds the write lock; the
            // other pool then cannot get in first.
            holding.set_value();
            release.get_future().wait();
        });
    });
    ASSERT_EQ(holding.get_future().wait_for(hangGuard), std::future_status::ready);
    try {
        other.write([](DatabaseConnection& db) {
            db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('b')"));
        });
        ADD_FAILURE() << "expected SQLITE_BUSY";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.resultCode(), SQLITE_BUSY);
    }
    // The release has to come before get(), which waits for the writer to end, and the writer
    // waits for the release.
    release.set_value();
    writer.get();
    // The one row is 'held'; the refused insert left nothing.
    EXPECT_EQ(itemCount(), 1);
}

TEST(DatabaseQueueTest, OneInMemoryConnectionServesReadsAndWrites)
{
    DatabaseQueue queue(QStringLiteral(":memory:"));
    queue.write([](DatabaseConnection& db) {
        // The INSERT can be prepared only once the table exists, so a script has to run each
        // statement before it prepares the next. The 42 goes to the first placeholder, which is in
        // the second statement.
        db.execute(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (?)"), { 42 });
    });
    EXPECT_EQ(queue.read(
                  [](DatabaseConnection& db) { return db.fetchOneInt64(QStringLiteral("SELECT v FROM t")); }),
        42);
    EXPECT_EQ(queue.read([](DatabaseConnection& db) {
        return db.fetchOneInt64(QStringLiteral("PRAGMA foreign_keys"));
    }),
        1);
    // A second in-memory queue is a database of its own.
    DatabaseQueue other(QStringLiteral(":memory:"));
    EXPECT_THROW(other.read([](DatabaseConnection& db) { db.fetchAll(QStringLiteral("SELECT v FROM t")); }),
        DatabaseError);
    // With a single connection, a write started inside a read would wait for the read that
    // contains it, so it is refused like a nested write on the pool.
    EXPECT_THROW(
        queue.read([&](DatabaseConnection&) { queue.write([](DatabaseConnection&) {}); }), DatabaseError);
}

class DatabaseMigratorTest : public DatabaseAccessTest {
protected:
    QStringList applied()
    {
        return m_pool->read([](DatabaseConnection& db) { return DatabaseMigrator::appliedIdentifiers(db); });
    }
    // Each step leaves two traces: its identifier in ran, which no rollback touches, and a row in
    // items, which is rolled back with the step. The list is captured by reference and has to
    // outlive the migrator's runs; the identifier is copied.
    void step(DatabaseMigrator& migrator, const QString& identifier, QStringList& ran)
    {
        migrator.registerMigration(identifier, [identifier, &ran](DatabaseConnection& db) {
            ran.append(identifier);
            db.execute(QStringLiteral("INSERT INTO items (name) VALUES (?)"), { identifier });
        });
    }
};

TEST_F(DatabaseMigratorTest, RunsOnlyTheStepsNotYetRecordedInTheirOrder)
{
    QStringList ran;
    DatabaseMigrator first;
    step(first, u"a"_qs, ran);
    first.migrate(*m_pool);
    EXPECT_EQ(applied(), QStringList { u"a"_qs });

    // A second migrator stands for a later program that knows more steps. It finds "a" recorded in
    // the database and runs "b" and "c"; the repeated migrate() has nothing left to do, so ran
    // names each step once.
    DatabaseMigrator second;
    step(second, u"a"_qs, ran);
    step(second, u"b"_qs, ran);
    step(second, u"c"_qs, ran);
    second.migrate(*m_pool);
    second.migrate(*m_pool);
    EXPECT_EQ(ran, (QStringList { u"a"_qs, u"b"_qs, u"c"_qs }));
    EXPECT_EQ(applied(), (QStringList { u"a"_qs, u"b"_qs, u"c"_qs }));
    // A repeated identifier is refused on registration, before any migration runs, since the
    // identifier is all that tells whether a step was applied.
    EXPECT_THROW(second.registerMigration(u"b"_qs, [](DatabaseConnection&) {}), DatabaseError);
}

TEST_F(DatabaseMigratorTest, AFailingStepIsRolledBackAndStopsTheMigration)
{
    QStringList ran;
    DatabaseMigrator migrator;
    step(migrator, u"good"_qs, ran);
    migrator.registerMigration(u"bad"_qs, [](DatabaseConnection& db) {
        // This row is written before the step fails, so there is something to undo.
        db.execute(QStringLiteral("INSERT INTO items (name) VALUES ('half done')"));
        db.execute(QStringLiteral("THIS IS NOT SQL"));
    });
    step(migrator, u"after"_qs, ran);
    EXPECT_THROW(migrator.migrate(*m_pool), DatabaseError);
    // Three views of the same outcome: "after" never ran, "bad" was not recorded as applied, and
    // its row is gone. "good" keeps both its record and its row, so a step is committed before the
    // next one starts.
    EXPECT_EQ(ran, QStringList { u"good"_qs });
    EXPECT_EQ(applied(), QStringList { u"good"_qs });
    EXPECT_EQ(m_pool->read([](DatabaseConnection& db) {
        return db.fetchTexts(QStringLiteral("SELECT name FROM items"));
    }),
        QStringList { u"good"_qs });
}

} // namespace
} // namespace plim
