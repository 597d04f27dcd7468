#include "StorageTestSupport.h"

#include "platform/AtomicFile.h"
#include "storage/DatabaseError.h"
#include "storage/DatabasePool.h"
#include "storage/FullTextRebuild.h"
#include "storage/Schema.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace plim {
namespace {

using Point = FullTextRebuild::Point;

constexpr int batch = 4;
constexpr int firstClips = 12; // three batches

struct Cut : std::runtime_error {
    Cut() : std::runtime_error("cut short") { }
};

// A history made by a program that knew the schema up to "v3", with clips, reopened by this one:
// its full-text table has to be rebuilt. The old table's index is kept on pages far smaller than
// usual, so that emptying it after the swap takes several steps here too.
class FullTextRebuildTest : public ::testing::Test {
protected:
    // `emptied`: every clip was deleted before the reopening, leaving the old index its pages.
    explicit FullTextRebuildTest(bool emptied = false)
        : m_paths(m_root.plimDataRoot())
    {
        createFolders(m_paths.root, 0700);
        DatabasePool pool(m_paths.database(), DatabaseConfiguration {});
        DatabaseMigrator old;
        old.registerMigration(u"v1"_qs, &Schema::migrateV1);
        old.registerMigration(u"v2"_qs, &Schema::migrateV2);
        old.registerMigration(u"v3"_qs, &Schema::migrateV3);
        old.migrate(pool);
        pool.write([&](DatabaseConnection& db) {
            db.execute(u"INSERT INTO clip_fts(clip_fts, rank) VALUES ('pgsz', 64)"_qs);
            for (int i = 0; i < firstClips; ++i) {
                insertClip(db, i);
            }
        });
        if (emptied) {
            pool.write([&](DatabaseConnection& db) {
                db.execute(u"DELETE FROM clips"_qs);
                for (const auto& [id, text] : m_texts) {
                    m_gone.append(text.split(u' ').front());
                }
                m_texts.clear();
            });
        }
        reopen();
    }

    void reopen()
    {
        m_database.reset();
        m_database.emplace(AppDatabase::open(m_paths, m_platform.log()));
    }
    DatabaseWriter& writer() { return *m_database->writer(); }

    // Clip `n` has words only it has ("solo<n>", "mark<n>"), and words it shares.
    static QString textOf(int n) { return u"solo%1 mark%1 common serving"_qs.arg(n); }
    void insertClip(DatabaseConnection& db, int n)
    {
        db.execute(u"INSERT INTO clips (uuid, kind, searchable_text, content_hash, created_at_ms, "
                   "last_copied_at_ms) VALUES (?, 'text', ?, ?, ?, ?)"_qs,
            { QUuid::createUuid().toString(), textOf(n), textOf(n), n, n });
        m_texts[db.lastInsertedRowID()] = textOf(n);
    }

    std::optional<std::int64_t> mark()
    {
        return writer().read([](DatabaseConnection& db) {
            return db.fetchOneInt64(u"SELECT copied_through FROM clip_fts_rebuild"_qs);
        });
    }
    bool pending()
    {
        return writer().read([](DatabaseConnection& db) { return FullTextRebuild::isPending(db); });
    }
    bool copying()
    {
        return writer().read([](DatabaseConnection& db) { return FullTextRebuild::isCopying(db); });
    }
    bool swappedIn() { return fullTextTable().contains(u"prefix='2 3 4'"_qs); }
    // The rows left in the old table's own tables once it is set aside.
    std::optional<std::int64_t> oldRows()
    {
        return writer().read([](DatabaseConnection& db) -> std::optional<std::int64_t> {
            if (!db.fetchOneBool(u"SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE name = 'clip_fts_retired')"_qs)
                     .value_or(false)) {
                return std::nullopt;
            }
            return db.fetchOneInt64(u"SELECT (SELECT COUNT(*) FROM clip_fts_retired_data) + "
                                    "(SELECT COUNT(*) FROM clip_fts_retired_idx) + "
                                    "(SELECT COUNT(*) FROM clip_fts_retired_docsize)"_qs);
        });
    }
    // Where a rebuild stands, as the last committed step left it.
    struct Progress {
        bool copying;
        std::optional<std::int64_t> mark;
        bool swapped;
        std::optional<std::int64_t> oldRows;
        bool operator==(const Progress&) const = default;
    };
    Progress progress()
    {
        const bool copy = copying();
        return { copy, copy ? mark() : std::nullopt, swappedIn(), oldRows() };
    }
    QString fullTextTable()
    {
        return *writer().read([](DatabaseConnection& db) {
            return db.fetchOneText(u"SELECT sql FROM sqlite_master WHERE name = 'clip_fts'"_qs);
        });
    }
    std::vector<std::int64_t> matching(const QString& match)
    {
        return writer().read([&](DatabaseConnection& db) {
            return db.fetchInt64s(u"SELECT rowid FROM clip_fts WHERE clip_fts MATCH ? ORDER BY rowid"_qs, { match });
        });
    }

    // Every change a user can make while the rebuild runs: a new copy, a deleted clip, a clip
    // whose text changes, on both sides of the mark.
    void changeTheHistory(int round)
    {
        writer().write([&](DatabaseConnection& db) {
            insertClip(db, 100 + round);
            const std::int64_t first = m_texts.begin()->first;
            const std::int64_t last = m_texts.rbegin()->first;
            db.execute(u"DELETE FROM clips WHERE id = ?"_qs, { first });
            m_gone.append(m_texts[first].split(u' ').front());
            m_texts.erase(first);
            const std::int64_t changed = m_texts.begin()->first;
            for (const std::int64_t id : { changed, last }) {
                const QString text = textOf(1000 + m_changes++);
                db.execute(u"UPDATE clips SET searchable_text = ? WHERE id = ?"_qs, { text, id });
                m_gone.append(m_texts[id].split(u' ').front());
                m_texts[id] = text;
            }
        });
    }

    // What the old table answers while the rebuild runs, and the new one after it: each clip by
    // its own word, every clip by a shared word and by four letters of another, nothing of
    // removed or changed text. (The table's own check does not compare it with the clips.)
    void expectEveryClipFound(const char* when)
    {
        std::set<std::int64_t> all;
        for (const auto& [id, text] : m_texts) {
            all.insert(id);
            const QString word = text.split(u' ').front();
            EXPECT_EQ(matching(u'"' + word + u'"'), std::vector<std::int64_t> { id }) << when << " " << word.toStdString();
        }
        for (const QString& word : m_gone) {
            EXPECT_TRUE(matching(u'"' + word + u'"').empty()) << when << " " << word.toStdString();
        }
        const std::vector<std::int64_t> common = matching(u"comm*"_qs);
        EXPECT_EQ(std::set<std::int64_t>(common.begin(), common.end()), all) << when;
        EXPECT_EQ(matching(u"serv*"_qs).size(), all.size()) << when;
        writer().write([&](DatabaseConnection& db) {
            EXPECT_EQ(db.fetchOneInt64(u"SELECT COUNT(*) FROM clips"_qs), std::int64_t(m_texts.size())) << when;
            db.execute(u"INSERT INTO clip_fts(clip_fts) VALUES ('integrity-check')"_qs);
        });
    }

    void expectRebuilt()
    {
        EXPECT_FALSE(pending());
        EXPECT_TRUE(fullTextTable().contains(u"prefix='2 3 4'"_qs)) << fullTextTable().toStdString();
        EXPECT_EQ(writer().read([](DatabaseConnection& db) {
            return db.fetchTexts(u"SELECT name FROM sqlite_master WHERE name LIKE 'clip_fts_next%' OR "
                                 "name LIKE 'clip_fts_retired%' OR name = 'clip_fts_rebuild' OR type = 'trigger' "
                                 "ORDER BY name"_qs);
        }),
            (QStringList { u"clips_ad"_qs, u"clips_ai"_qs, u"clips_au"_qs }));
        expectEveryClipFound("rebuilt");
        EXPECT_TRUE(m_database->quickCheck());
    }

    test::TempDataRoot m_root;
    sim::SimPlatform m_platform;
    AppPaths m_paths;
    std::optional<AppDatabase> m_database;
    std::map<std::int64_t, QString> m_texts;
    int m_changes = 0;
    QStringList m_gone; // words of deleted clips and of changed texts
};

// Until the swap the old table serves every search; from it on the new one does, while the old
// one, set aside, is emptied step by step: each step deletes some of its rows, none of which a
// search ever sees.
TEST_F(FullTextRebuildTest, TheOldTableServesUntilTheSwapAndNewClipsReachTheNewOne)
{
    EXPECT_TRUE(pending());
    EXPECT_EQ(mark(), std::nullopt);
    int copyingRounds = 0;
    int emptyingRounds = 0;
    std::optional<std::int64_t> rowsBefore;
    while (pending()) {
        if (copying()) {
            EXPECT_TRUE(fullTextTable().contains(u"prefix='2 3'"_qs));
            EXPECT_EQ(oldRows(), std::nullopt);
            ++copyingRounds;
        } else {
            EXPECT_TRUE(swappedIn());
            const std::optional<std::int64_t> rows = oldRows();
            ASSERT_TRUE(rows.has_value());
            if (rowsBefore) {
                EXPECT_LT(*rows, *rowsBefore);
            }
            rowsBefore = rows;
            ++emptyingRounds;
        }
        changeTheHistory(copyingRounds + emptyingRounds);
        expectEveryClipFound(copying() ? "while copying" : "while emptying the old table");
        writer().write([&](DatabaseConnection& db) { FullTextRebuild::step(db, batch); });
    }
    EXPECT_GE(copyingRounds, 3);
    EXPECT_GE(emptyingRounds, 3);
    expectRebuilt();
}

// The program may stop between two steps (reopened before the next) or crash inside one (the
// step is rolled back); either way the next start goes on from the last committed step.
struct Interruption {
    const char* name;
    int stepsBefore; // committed steps before it; 3 copy every clip, the 4th swaps
    std::optional<Point> cutAt; // inside the first later step that reaches it
};

class FullTextRebuildInterruptionTest
    : public FullTextRebuildTest
    , public ::testing::WithParamInterface<Interruption> { };

TEST_P(FullTextRebuildInterruptionTest, LosesNoClipAndResumes)
{
    const Interruption& c = GetParam();
    for (int i = 0; i < c.stepsBefore; ++i) {
        EXPECT_FALSE(writer().write([&](DatabaseConnection& db) { return FullTextRebuild::step(db, batch); }));
    }
    Progress before = progress();
    for (bool cut = !c.cutAt; !cut;) {
        before = progress();
        try {
            ASSERT_FALSE(writer().write([&](DatabaseConnection& db) {
                return FullTextRebuild::step(db, batch, [&](Point point) {
                    if (point == *c.cutAt) {
                        throw Cut();
                    }
                });
            })) << "the rebuild ended without reaching the point";
        } catch (const Cut&) {
            cut = true;
        }
    }
    reopen();
    EXPECT_TRUE(pending());
    EXPECT_EQ(progress(), before);
    expectEveryClipFound("after the interruption");

    changeTheHistory(0);
    EXPECT_TRUE(FullTextRebuild::run(writer(), {}, std::chrono::milliseconds(0), batch));
    expectRebuilt();
    reopen();
    expectRebuilt();
}

INSTANTIATE_TEST_SUITE_P(FullTextRebuildTest, FullTextRebuildInterruptionTest,
    ::testing::Values(Interruption { "atTheMigration", 0, std::nullopt },
        Interruption { "inTheFirstBatch", 0, Point::batchCopied },
        Interruption { "betweenBatches", 2, std::nullopt },
        Interruption { "inALaterBatch", 2, Point::batchCopied },
        Interruption { "beforeTheSwap", 3, std::nullopt },
        Interruption { "inTheSwap", 3, Point::oldTableSetAside },
        Interruption { "afterTheSwap", 4, std::nullopt },
        Interruption { "inTheFirstBatchOfTheOldTable", 4, Point::oldRowsDeleted },
        Interruption { "betweenBatchesOfTheOldTable", 6, std::nullopt },
        Interruption { "inALaterBatchOfTheOldTable", 6, Point::oldRowsDeleted },
        Interruption { "whenDroppingTheEmptiedTable", 4, Point::oldTableDropped }),
    [](const ::testing::TestParamInfo<Interruption>& info) { return std::string(info.param.name); });

TEST_F(FullTextRebuildTest, RunsInTheBackgroundAndStopsWhenAsked)
{
    {
        // Stopped at once: whatever it did is committed steps only.
        FullTextRebuild stopped(m_database->writer(), m_platform.log());
    }
    expectEveryClipFound("after a stop");
    changeTheHistory(0);
    FullTextRebuild rebuild(m_database->writer(), m_platform.log());
    EXPECT_TRUE(rebuild.wait());
    expectRebuilt();
    EXPECT_FALSE(m_platform.log().hasEntryAtOrAbove(LogLevel::error));
}

// A later change of options may begin another rebuild while the old table of this one is still
// being emptied: that table goes first, then the new rebuild runs as usual.
TEST_F(FullTextRebuildTest, ASecondRebuildWaitsForTheFirstOldTableToGo)
{
    while (copying()) {
        writer().write([&](DatabaseConnection& db) { FullTextRebuild::step(db, batch); });
    }
    ASSERT_TRUE(oldRows().has_value());
    writer().write([](DatabaseConnection& db) { FullTextRebuild::begin(db, u"prefix='2 3 4'"_qs); });
    EXPECT_TRUE(copying());
    changeTheHistory(0);
    expectEveryClipFound("with two rebuilds under way");
    EXPECT_TRUE(FullTextRebuild::run(writer(), {}, std::chrono::milliseconds(0), batch));
    expectRebuilt();
}

// A history whose clips were all deleted swaps in the new table at once, but its old index may
// still be large: it is emptied later, like any other.
class EmptiedHistoryFullTextRebuildTest : public FullTextRebuildTest {
protected:
    EmptiedHistoryFullTextRebuildTest()
        : FullTextRebuildTest(true)
    {
    }
};

TEST_F(EmptiedHistoryFullTextRebuildTest, SwapsAtOnceAndEmptiesTheOldIndexLater)
{
    EXPECT_FALSE(copying());
    EXPECT_TRUE(swappedIn());
    EXPECT_TRUE(pending());
    EXPECT_GT(oldRows().value_or(0), 0);
    writer().write([&](DatabaseConnection& db) {
        for (int i = 0; i < batch; ++i) {
            insertClip(db, 100 + i);
        }
    });
    expectEveryClipFound("while emptying the old table");
    EXPECT_TRUE(FullTextRebuild::run(writer(), {}, std::chrono::milliseconds(0), batch));
    expectRebuilt();
}

TEST(FullTextIndexTest, ANewHistoryHasTheFourLetterPrefixIndexAtOnce)
{
    const AppDatabase database = AppDatabase::inMemory();
    database.writer()->read([](DatabaseConnection& db) {
        EXPECT_FALSE(FullTextRebuild::isPending(db));
        EXPECT_TRUE(db.fetchOneText(u"SELECT sql FROM sqlite_master WHERE name = 'clip_fts'"_qs)
                        .value_or(QString())
                        .contains(u"prefix='2 3 4'"_qs));
    });
}

} // namespace
} // namespace plim
