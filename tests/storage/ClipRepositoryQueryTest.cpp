/*
 * Checks how stored clips are read back in bulk and how old ones are chosen for deletion: paged
 * summaries, previews, totals, the text recognition backlog and pruning by age, count and size.
 * The tests fill the store through the fixture's add(), which sets copy times relative to one
 * fixed `now`, then call m_repository and compare ids, paths and totals. Values the repository
 * would not write itself go in as SQL through exec() or a connection from m_database. The expected
 * numbers take a store with no clips at the start of each test, and the order in which clips are
 * inserted matters because many expectations rely on ascending ids.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::sampleAsset;
using test::sampleClip;
using Role = ClipAsset::Role;

// Dates here count seconds while a retention policy counts days, so ages meant for the age rule
// are written as multiples of this. For example, 31 * day is 2,678,400 seconds, one day past a
// limit of 30.
constexpr double day = 86'400;
const Date now { 1'700'000'000 };

// Holds the helpers that turn a name, an age and a list of sizes into a stored clip and reduce
// results to something easy to compare. Ages are in seconds before `now`, so a larger age means an
// older copy; a test that inserts in a different order from the copy times can tell sorting by
// time from sorting by id.
class ClipRepositoryQueryTest : public test::StorageTest {
protected:
    // A clip last copied `age` seconds before `now`, with assets of the given sizes.
    std::int64_t add(const QString& name, double age, std::vector<std::int64_t> assetSizes = {},
        ClipKind kind = ClipKind::text)
    {
        // The name serves as both text and content hash. Two clips added under one name in the
        // same test would be merged by insert(), and the second call would return the first clip's
        // id.
        NewClip clip = sampleClip(name, name, now.addingSeconds(-age));
        clip.kind = kind;
        for (std::size_t i = 0; i < assetSizes.size(); ++i) {
            // The path is built from the clip's name and the asset's index, so add(u"a"_qs, 1, {
            // 100, 20 }) names media/originals/a/0.png and media/originals/a/1.png. Tests that
            // need two clips to share a file write out such a path by hand, so a change of pattern
            // here must be made there too.
            clip.assets.append(sampleAsset(
                Role::original, QStringLiteral("media/originals/%1/%2.png").arg(name).arg(i), assetSizes[i]));
        }
        return m_repository.insert(clip).id;
    }

    std::vector<std::int64_t> summaryIDs(std::optional<ClipKind> kind, int limit, int offset)
    {
        std::vector<std::int64_t> ids;
        for (const ClipSummary& summary : m_repository.summaries(kind, limit, offset)) {
            ids.push_back(summary.id);
        }
        return ids;
    }

    // Meant for a store that holds exactly one clip. The limit of 10 lets a surplus clip show up
    // as a wrong size instead of being cut off. EXPECT does not stop the test, so an empty result
    // has to be turned into a default summary, since front() on an empty vector is undefined.
    ClipSummary onlySummary()
    {
        const std::vector<ClipSummary> all = m_repository.summaries(std::nullopt, 10, 0);
        EXPECT_EQ(all.size(), 1u);
        return all.empty() ? ClipSummary {} : all.front();
    }

    // The arguments are days, number of clips and bytes, in that order. Tests of one rule set the
    // other two high enough not to matter.
    static RetentionPolicy policy(int days, int count, std::int64_t bytes)
    {
        return RetentionPolicy { days, count, bytes };
    }
};

TEST_F(ClipRepositoryQueryTest, SummariesListPinnedClipsFirstThenTheNewestCopies)
{
    // Insertion order differs from copy order on purpose. By age the clips run newest (10),
    // drawing (20), middle (30), picture (40), oldest (50); pinning then lifts the last of these
    // to the front.
    const std::int64_t oldest = add(u"oldest"_qs, 50);
    const std::int64_t picture = add(u"picture"_qs, 40, {}, ClipKind::image);
    const std::int64_t middle = add(u"middle"_qs, 30);
    const std::int64_t newest = add(u"newest"_qs, 10);
    const std::int64_t drawing = add(u"drawing"_qs, 20, {}, ClipKind::image);
    m_repository.setPinned(oldest, true);

    EXPECT_EQ(summaryIDs(std::nullopt, 5, 0),
        (std::vector<std::int64_t> { oldest, newest, drawing, middle, picture }));
    // Limit and offset apply after the pinned clip has been put first, so an offset of 1 skips
    // `oldest` and the page starts with the newest unpinned clip.
    EXPECT_EQ(summaryIDs(std::nullopt, 2, 1), (std::vector<std::int64_t> { newest, drawing }));
    EXPECT_EQ(summaryIDs(ClipKind::image, 5, 0), (std::vector<std::int64_t> { drawing, picture }));
    EXPECT_TRUE(summaryIDs(ClipKind::url, 5, 0).empty());
    // Compares the length of the column list as text, so an edit that makes it longer or shorter
    // has to update this number.
    EXPECT_EQ(ClipRepository::summaryColumns().size(), 972);
}

TEST_F(ClipRepositoryQueryTest, SummariesOfChosenClipsComeInTheOrderAskedWithoutMissingOnes)
{
    const std::int64_t first = add(u"first"_qs, 50);
    const std::int64_t picture = add(u"picture"_qs, 40, { 1200 }, ClipKind::image);
    const std::int64_t last = add(u"last"_qs, 10);
    // The highest id inserted plus 100, which belongs to no clip. It must be left out of the
    // result without an error or an empty entry in its place.
    const std::int64_t missing = last + 100;
    m_repository.setPinned(first, true);
    const std::vector<ClipSummary> page = m_repository.summaries(std::nullopt, 10, 0);
    ASSERT_EQ(page.size(), 3u);

    // In the order asked, or (for callers that order the page themselves) each clip once by id.
    struct Case {
        const char* name;
        std::vector<std::int64_t> asked;
        bool inIDOrder;
        std::vector<std::int64_t> expected;
    };
    // The id-ordered case asks for `last` twice and expects it once. Its expected order is first,
    // picture, last, because ids rise in the order of insertion above. The empty lists check that
    // asking for nothing gives nothing in both modes.
    const std::vector<Case> cases = {
        { "in order", { picture, missing, first, last }, false, { picture, first, last } },
        { "in order, newest first", { last, picture, first }, false, { last, picture, first } },
        { "by id", { last, picture, missing, last, first }, true, { first, picture, last } },
        { "none", {}, false, {} },
        { "none by id", {}, true, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ClipSummary> chosen = m_database.writer()->read([&](DatabaseConnection& db) {
            return c.inIDOrder ? ClipRepository::summariesOf(db, c.asked)
                               : ClipRepository::summariesInOrder(db, c.asked);
        });
        std::vector<std::int64_t> ids;
        for (const ClipSummary& summary : chosen) {
            ids.push_back(summary.id);
            // The same summary the history's pages give.
            const auto same = std::find_if(
                page.begin(), page.end(), [&](const ClipSummary& listed) { return listed.id == summary.id; });
            ASSERT_NE(same, page.end());
            EXPECT_EQ(summary, *same);
        }
        EXPECT_EQ(ids, c.expected);
    }
}

TEST_F(ClipRepositoryQueryTest, ThePreviewFollowsTheKindsRules)
{
    struct Case {
        const char* name;
        ClipKind kind;
        std::optional<QString> text, selected, title;
        std::optional<QStringList> fileNames;
        QString expected;
    };
    // The letter takes one UTF-16 unit but two bytes in UTF-8, so the case shows that the cut
    // counts characters: 280 of the 300 remain, where a cut at 280 bytes would leave only 140.
    const QString long300 = QString(300, u'é');
    // Together the cases fix the order of choice. A file clip takes its first file name, then its
    // text, then its title, and passes over a selection. The other kinds take text, then
    // selection, then title, and ignore file names even if they have some.
    const Case cases[] = {
        { "file names win for files", ClipKind::file, u"text"_qs, {}, u"title"_qs,
            QStringList { u"a.txt"_qs, u"b.txt"_qs }, u"a.txt"_qs },
        { "a file without names shows its text", ClipKind::file, u"text"_qs, u"sel"_qs, u"title"_qs, {},
            u"text"_qs },
        { "then its title", ClipKind::file, {}, u"sel"_qs, u"title"_qs, {}, u"title"_qs },
        { "text before selection", ClipKind::text, u"text"_qs, u"sel"_qs, u"title"_qs, {}, u"text"_qs },
        { "selection before title", ClipKind::url, {}, u"sel"_qs, u"title"_qs, QStringList { u"x"_qs },
            u"sel"_qs },
        { "title last", ClipKind::image, {}, {}, u"title"_qs, {}, u"title"_qs },
        { "nothing at all", ClipKind::text, {}, {}, {}, {}, u""_qs },
        { "long texts are cut", ClipKind::text, long300, {}, {}, {}, QString(280, u'é') },
    };
    for (const Case& c : cases) {
        // onlySummary() expects a single clip, so the one left by the previous case has to go
        // first.
        m_repository.deleteAll(ClipRepository::PinnedClips::included);
        NewClip clip = sampleClip(u"unused"_qs, QString::fromLatin1(c.name), now);
        clip.kind = c.kind;
        clip.textContent = c.text;
        clip.selectedText = c.selected;
        clip.sourceTitle = c.title;
        // The payload is set only when the case has names, so the cases without names store a clip
        // with no structured data at all.
        if (c.fileNames) {
            ClipStructuredPayload payload;
            payload.fileNames = c.fileNames;
            clip.structured = payload;
        }
        m_repository.insert(clip);
        EXPECT_EQ(onlySummary().preview, c.expected) << c.name;
    }
}

TEST_F(ClipRepositoryQueryTest, SummariesCarryPictureSizesThumbnailsContextAndRecognisedText)
{
    NewClip image = sampleClip(u"img"_qs, u"img"_qs, now);
    image.kind = ClipKind::image;
    // The thumbnail comes first and has no pixel size, while the original comes second and has
    // one. A summary that took its size from the first asset would therefore fail.
    image.assets = { sampleAsset(Role::thumbnail, u"media/thumbs/ab/t.jpg"_qs, 10),
        sampleAsset(Role::original, u"media/originals/ab/o.png"_qs, 100) };
    image.assets[1].pixelWidth = 800;
    image.assets[1].pixelHeight = 600;
    image.selectedText = u""_qs;
    const std::int64_t id = m_repository.insert(image).id;
    // Stores 200 characters so that the snippet's limit of 160 shows below.
    m_repository.updateOCR(id, QString(200, u'x'), OCRStatus::complete);

    ClipSummary summary = onlySummary();
    EXPECT_EQ(summary.imageWidth, 800);
    EXPECT_EQ(summary.imageHeight, 600);
    EXPECT_EQ(summary.thumbnailPath, u"media/thumbs/ab/t.jpg"_qs);
    EXPECT_TRUE(summary.hasContext); // an empty selection is still a selection
    EXPECT_EQ(summary.ocrSnippet, QString(160, u'x'));
    EXPECT_EQ(summary.ocrStatus, OCRStatus::complete);
    EXPECT_EQ(summary.uuid, image.uuid);
    EXPECT_EQ(summary.createdAt, now);

    // The same assets on a text clip give no picture size; no selection, no context.
    exec(QStringLiteral("UPDATE clips SET kind = 'text', selected_text = NULL, ocr_text = NULL"));
    summary = onlySummary();
    EXPECT_EQ(summary.imageWidth, std::nullopt);
    EXPECT_EQ(summary.imageHeight, std::nullopt);
    EXPECT_FALSE(summary.hasContext);
    EXPECT_EQ(summary.ocrSnippet, std::nullopt);
}

// Pages read their summaries straight from the statement; each must be what the row reader
// makes of the whole row, odd stored values and their fallbacks included, and a value of the
// wrong type fails both alike.
TEST_F(ClipRepositoryQueryTest, SummariesReadFromTheStatementEqualThoseOfWholeRows)
{
    const std::int64_t picture = add(u"picture"_qs, 10, { 500 }, ClipKind::image);
    // Has to run before the thumbnail row is added: the statement matches by clip id alone and
    // would otherwise give the thumbnail a size as well.
    exec(u"UPDATE clip_assets SET pixel_width = 800, pixel_height = 600 WHERE clip_id = ?"_qs, { picture });
    exec(u"INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, byte_size) "
         "VALUES (?, 'thumbnail', 'image/jpeg', 'media/thumbs/p.jpg', 'h', 1)"_qs,
        { picture });
    m_repository.updateOCR(picture, u"recognised words"_qs, OCRStatus::complete);
    const std::int64_t odd = add(u"odd"_qs, 20);
    // Gathers values the repository would not write: a uuid that cannot be parsed, a kind in the
    // wrong case, a pinned flag that is neither 0 nor 1, and an empty but present selection.
    // Further down, the kind reads as text, 5 counts as pinned and the empty selection counts as
    // context.
    exec(u"UPDATE clips SET uuid = 'not-a-uuid', kind = 'Text', ocr_status = 'failed', is_pinned = 5, "
         "selected_text = '', copy_count = 3, source_title = 'Title', source_url = NULL WHERE id = ?"_qs,
        { odd });
    const std::int64_t empty = add(u"empty"_qs, 30);
    // A file clip whose payload has no file names and whose text is NULL, so the preview runs out
    // of sources and must be an empty string.
    exec(u"UPDATE clips SET text_content = NULL, kind = 'file', structured_json = '{\"version\":1}' "
         "WHERE id = ?"_qs,
        { empty });
    add(u"plain"_qs, 40, {}, ClipKind::url);

    // Sorting by id fixes the positions used below: 0 is `picture`, 1 is `odd`, 2 is `empty` and 3
    // is the plain url clip.
    const QString sql = u"SELECT "_qs + ClipRepository::summaryColumns() + u" FROM clips c ORDER BY c.id"_qs;
    // The reference path: it fetches complete rows first and converts them one by one with
    // summaryFromRow(). readStreamed() hands the query to fetchSummaries() instead, and the two
    // results are compared field by field through ClipSummary's equality.
    const auto readWhole = [&] {
        return m_database.writer()->read([&](DatabaseConnection& db) {
            std::vector<ClipSummary> summaries;
            for (const Row& row : db.fetchAll(sql)) {
                summaries.push_back(ClipRepository::summaryFromRow(row));
            }
            return summaries;
        });
    };
    const auto readStreamed = [&](const QString& query) {
        return m_database.writer()->read(
            [&](DatabaseConnection& db) { return ClipRepository::fetchSummaries(db, query, {}); });
    };
    const std::vector<ClipSummary> whole = readWhole();
    const std::vector<ClipSummary> streamed = readStreamed(sql);
    // The second column list must lead to the same summaries as summaryColumns(), so that either
    // can be used with fetchSummaries().
    EXPECT_EQ(readStreamed(u"SELECT "_qs + ClipRepository::indexedSummaryColumns() + u" FROM clips c ORDER BY c.id"_qs),
        whole);
    ASSERT_EQ(whole.size(), 4u);
    EXPECT_EQ(streamed, whole);
    EXPECT_EQ(whole[0].imageWidth, 800);
    EXPECT_EQ(whole[0].thumbnailPath, u"media/thumbs/p.jpg"_qs);
    EXPECT_EQ(whole[1].kind, ClipKind::text);
    EXPECT_TRUE(whole[1].isPinned);
    EXPECT_TRUE(whole[1].hasContext);
    EXPECT_EQ(whole[2].preview, QString());

    // Unlike the odd values above, text in a number column has no fallback. Both ways of reading
    // must throw, since a default from one of them would hide the bad row.
    exec(u"UPDATE clips SET copy_count = 'many' WHERE id = ?"_qs, { odd });
    EXPECT_THROW(readWhole(), DatabaseError);
    EXPECT_THROW(readStreamed(sql), DatabaseError);
    // A query with fewer columns than a summary needs must also end in a DatabaseError, not in
    // summaries with missing parts.
    EXPECT_THROW(readStreamed(u"SELECT c.id, c.uuid FROM clips c"_qs), DatabaseError);
}

TEST_F(ClipRepositoryQueryTest, TotalsCountRowsAndAreZeroWhenEmpty)
{
    // In SQL a SUM over no rows is NULL, so the zero for an empty store is worth checking apart
    // from the filled one.
    EXPECT_EQ(m_repository.count(), 0);
    EXPECT_EQ(m_repository.totalAssetBytes(), 0);
    EXPECT_TRUE(m_repository.allAssetPaths().isEmpty());
    EXPECT_FALSE(m_repository.clip(1));
    EXPECT_TRUE(m_repository.assets(1).empty());

    add(u"a"_qs, 1, { 100, 20 });
    NewClip sharing = sampleClip(u"b"_qs, u"b"_qs, now);
    sharing.assets = { sampleAsset(Role::original, u"media/originals/a/0.png"_qs, 100) };
    m_repository.insert(sharing);
    EXPECT_EQ(m_repository.count(), 2);
    // 100 and 20 from the first clip plus 100 from the second make 220. The total adds up asset
    // rows, whereas allAssetPaths() is a set and holds the shared path once.
    EXPECT_EQ(m_repository.totalAssetBytes(), 220); // the shared file counts twice
    EXPECT_EQ(m_repository.allAssetPaths(),
        (QSet<QString> { u"media/originals/a/0.png"_qs, u"media/originals/a/1.png"_qs }));
}

TEST_F(ClipRepositoryQueryTest, TheRecognitionBacklogListsImageOriginalsNewestFirst)
{
    const std::int64_t pending = add(u"pending"_qs, 30, { 1 }, ClipKind::image);
    m_repository.markOCRPending(pending);
    const std::int64_t fresh = add(u"fresh"_qs, 10, { 1, 1 }, ClipKind::image); // two originals
    const std::int64_t done = add(u"done"_qs, 5, { 1 }, ClipKind::image);
    m_repository.updateOCR(done, u"x"_qs, OCRStatus::complete);
    const std::int64_t failed = add(u"failed"_qs, 5, { 1 }, ClipKind::image);
    m_repository.updateOCR(failed, std::nullopt, OCRStatus::failed);
    add(u"mixed"_qs, 1, { 1 }, ClipKind::mixed);
    add(u"bare"_qs, 1, {}, ClipKind::image); // no original

    const std::vector<ClipRepository::OCRCandidate> backlog = m_repository.clipsNeedingOCR(10);
    // The list has one entry per original, not per clip, so `fresh` appears twice, ahead of
    // `pending`, which was copied 20 seconds earlier. Finished and failed clips drop out by
    // status, `mixed` by its kind and `bare` because it has no original.
    ASSERT_EQ(backlog.size(), 3u);
    EXPECT_EQ(backlog[0].first, fresh);
    EXPECT_EQ(backlog[1].first, fresh);
    EXPECT_EQ(backlog[2], (ClipRepository::OCRCandidate { pending, u"media/originals/pending/0.png"_qs }));
    // The limit counts entries too: a limit of 1 returns just one of the two originals of `fresh`.
    EXPECT_EQ(m_repository.clipsNeedingOCR(1).size(), 1u);
}

TEST_F(ClipRepositoryQueryTest, PruningByAgeKeepsAClipCopiedExactlyAtTheCutoff)
{
    const std::int64_t old = add(u"old"_qs, 31 * day, { 10 });
    add(u"edge"_qs, 30 * day, { 10 });
    add(u"fresh"_qs, day);
    // Names the same file as the clip about to be pruned. That path must stay out of the orphans,
    // because this clip's row still needs the file.
    NewClip sharing = sampleClip(u"sharing"_qs, u"sharing"_qs, now);
    sharing.assets = { sampleAsset(Role::original, u"media/originals/old/0.png"_qs, 10) };
    m_repository.insert(sharing);
    // add() creates only originals, so the thumbnail goes in by SQL. No other row names its path,
    // which makes it the one orphan expected.
    exec(QStringLiteral(
             "INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, byte_size) "
             "VALUES (?, 'thumbnail', 'image/jpeg', 'media/thumbs/old/t.jpg', 'h', 1)"),
        { old });

    const ClipRepository::PruneResult result = m_repository.prune(RetentionPolicy::defaultPolicy(), now);
    EXPECT_EQ(result.deletedClipIDs, std::vector<std::int64_t> { old });
    EXPECT_EQ(result.orphanedAssetPaths, QStringList { u"media/thumbs/old/t.jpg"_qs });
    EXPECT_EQ(m_repository.count(), 3);
}

TEST_F(ClipRepositoryQueryTest, PruningByCountDropsTheLeastRecentlyCopiedUnpinnedClips)
{
    const std::int64_t pinnedOld = add(u"pinned"_qs, 9);
    m_repository.setPinned(pinnedOld, true);
    const std::int64_t a = add(u"a"_qs, 8);
    const std::int64_t b = add(u"b"_qs, 7);
    add(u"c"_qs, 6);
    add(u"d"_qs, 5);
    // Only the count rule can act here, as the ages are seconds and the clips have no assets. Of
    // the four unpinned clips the two newest stay. The pinned clip does not use up a place: if it
    // did, three clips would have to go instead of two.
    const ClipRepository::PruneResult result = m_repository.prune(policy(30, 2, 1 << 30), now);
    EXPECT_EQ(result.deletedClipIDs, (std::vector<std::int64_t> { a, b }));
    EXPECT_EQ(m_repository.count(), 3);
    EXPECT_TRUE(m_repository.clip(pinnedOld));
}

TEST_F(ClipRepositoryQueryTest, PruningBySizeWalksFromTheOldestAndNeverTakesPinnedClips)
{
    const std::int64_t pinned = add(u"pinned"_qs, 100, { 500 });
    m_repository.setPinned(pinned, true);
    const std::int64_t first = add(u"first"_qs, 50, { 10 });
    add(u"bare"_qs, 40); // no assets: never chosen by size
    const std::int64_t second = add(u"second"_qs, 30, { 10, 5 });

    // The pinned clip alone is over the limit: every unpinned clip with assets goes.
    const ClipRepository::PruneResult result = m_repository.prune(policy(30, 100, 100), now);
    EXPECT_EQ(result.deletedClipIDs, (std::vector<std::int64_t> { first, second }));
    EXPECT_EQ(result.orphanedAssetPaths.size(), 3);
    EXPECT_EQ(m_repository.count(), 2);
}

TEST_F(ClipRepositoryQueryTest, AClipChosenByAgeIsNotSubtractedTwiceInTheSizePass)
{
    const std::int64_t old = add(u"old"_qs, 40 * day, { 100 });
    const std::int64_t middle = add(u"middle"_qs, 2 * day, { 50 });
    add(u"newest"_qs, day, { 50 });
    // Without the old clip 100 bytes remain, over 60: the middle clip goes as well.
    const ClipRepository::PruneResult result = m_repository.prune(policy(30, 100, 60), now);
    EXPECT_EQ(result.deletedClipIDs, (std::vector<std::int64_t> { old, middle }));
}

TEST_F(ClipRepositoryQueryTest, DeletedIDsAscendWhateverChoseThem)
{
    // Ids in insertion order; copy times arranged so that size picks a lower id than age.
    const std::int64_t bySize = add(u"size"_qs, 10 * day, { 1000 });
    const std::int64_t byAge = add(u"age"_qs, 40 * day);
    const std::int64_t byCount = add(u"count"_qs, 20 * day);
    add(u"kept"_qs, 0, { 1 });
    // Age picks the 40-day clip, count then picks the 20-day clip as the limit is 2, and size
    // picks the 10-day clip, whose 1,000 bytes exceed 10. The lowest id is thus chosen last, and
    // the result is in order only if it is sorted.
    const ClipRepository::PruneResult result = m_repository.prune(policy(30, 2, 10), now);
    EXPECT_EQ(result.deletedClipIDs, (std::vector<std::int64_t> { bySize, byAge, byCount }));
}

TEST_F(ClipRepositoryQueryTest, PruningWhenNothingIsDueChangesNothing)
{
    add(u"a"_qs, day, { 10 });
    EXPECT_EQ(m_repository.prune(RetentionPolicy::defaultPolicy(), now), ClipRepository::PruneResult {});
    EXPECT_EQ(m_repository.count(), 1);
}

TEST_F(ClipRepositoryQueryTest, PruningMoreClipsThanAStatementTakesArgumentsStillWorks)
{
    // The writer takes at most 999 arguments a statement, the oldest limit SQLite has shipped with.
    EXPECT_EQ(m_database.writer()->write([](DatabaseConnection& db) { return db.limitArguments(999); }), 999);
    // Writes the rows directly in one write. Row i is stamped i milliseconds after the epoch, so
    // copy order follows insertion order.
    m_database.writer()->write([](DatabaseConnection& db) {
        for (int i = 0; i < 1500; ++i) {
            db.execute(QStringLiteral(
                           "INSERT INTO clips (uuid, kind, content_hash, created_at_ms, last_copied_at_ms) "
                           "VALUES (?, 'image', ?, ?, ?)"),
                { QString::number(i), QString::number(i), i, i });
            // lastInsertedRowID() refers to the latest insert on the connection, so it must be
            // read after the clip's insert and before another one.
            db.execute(QStringLiteral(
                           "INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, "
                           "byte_size) VALUES (?, 'original', 'image/png', ?, 'h', 10)"),
                { db.lastInsertedRowID(), QStringLiteral("media/originals/x/%1.png").arg(i) });
        }
    });
    // The limit holds: one argument per clip would be refused.
    EXPECT_THROW(m_database.writer()->write([](DatabaseConnection& db) {
        db.execute(QStringLiteral("SELECT 1 WHERE 1 IN (") + QStringList(1000, u"?"_qs).join(u',') + u')',
            StatementArguments(1000, DatabaseValue(1)));
    }),
        DatabaseError);

    // Keep 100 clips by count, and fewer by size: 1,400 chosen first, then 50 more by size.
    const ClipRepository::PruneResult result = m_repository.prune(policy(365'000, 100, 500), now);
    EXPECT_EQ(result.deletedClipIDs.size(), 1450u);
    EXPECT_EQ(result.orphanedAssetPaths.size(), 1450);
    EXPECT_EQ(m_repository.count(), 50);
    EXPECT_EQ(m_repository.totalAssetBytes(), 500);
}

} // namespace
} // namespace plim
