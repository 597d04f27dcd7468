/*
 * Checks the writing side of the clip store: inserting, merging repeated content, changing single
 * columns, recording recognised text and deleting. Each test writes through m_repository and then
 * reads back through clip(), assets(), search() or plain SQL, so the row, its asset rows and the
 * search index are checked against each other. Deletions return the paths of files that no
 * remaining row names, and several tests share one file between clips to pin down when a path is
 * reported. Rows that insert() would merge or refuse are made with direct SQL.
 */
#include "StorageTestSupport.h"

#include "storage/DatabaseError.h"

#include <gtest/gtest.h>

#include <numeric>

namespace plim {
namespace {

using test::sampleAsset;
using test::sampleClip;
using Outcome = ClipRepository::InsertOutcome;
using Role = ClipAsset::Role;

class ClipRepositoryTest : public test::StorageTest {
protected:
    // Checks that a new row was really made. If a test reused a content hash by mistake, insert()
    // would return the id of an existing clip and the rest of the test would examine the wrong
    // row.
    std::int64_t insertNew(const NewClip& clip)
    {
        const Outcome outcome = m_repository.insert(clip);
        EXPECT_EQ(outcome.kind, Outcome::Kind::inserted);
        return outcome.id;
    }
    // Uses the text as content hash too, so different texts give separate clips and equal texts
    // would merge. The time is in seconds.
    std::int64_t insertText(const QString& text, double at)
    {
        return insertNew(sampleClip(text, text, Date { at }));
    }
    // Counts the asset rows of all clips together, which reveals rows left behind by a deleted
    // clip. COUNT(*) yields one row even for an empty table, so there is a value to dereference.
    std::int64_t assetRowCount() { return *int64Of(QStringLiteral("SELECT COUNT(*) FROM clip_assets")); }
};

TEST_F(ClipRepositoryTest, ANewClipIsStoredWithItsAssetsAndIndexed)
{
    // The spaces and the line break around the text show that textContent is kept exactly as
    // given, while the searchable text is trimmed.
    NewClip clip = sampleClip(u"  hello world \n"_qs, u"hash-1"_qs, Date { 1'700'000'000.1234 });
    clip.kind = ClipKind::mixed;
    clip.sourceBundle = u"org.example.editor"_qs;
    clip.sourceTitle = u"Notes"_qs;
    clip.selectedText = u"hello"_qs;
    clip.pdfPage = 4;
    clip.ocrStatus = OCRStatus::pending;
    ClipStructuredPayload payload;
    payload.fileNames = QStringList { u"report.pdf"_qs };
    payload.fileURLs = QStringList { u"file:///tmp/report.pdf"_qs };
    clip.structured = payload;
    clip.assets = { sampleAsset(Role::original, u"media/originals/ab/ab1.png"_qs, 800),
        sampleAsset(Role::thumbnail, u"media/thumbs/ab/ab1.jpg"_qs, 80),
        sampleAsset(Role::original, u"media/originals/ab/ab1.png"_qs, 800) }; // a repeat, skipped
    clip.assets[0].pixelWidth = 40;
    clip.assets[0].pixelHeight = 30;

    const std::int64_t id = insertNew(clip);
    const std::optional<Clip> stored = m_repository.clip(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->uuid, clip.uuid);
    EXPECT_EQ(stored->kind, ClipKind::mixed);
    EXPECT_EQ(stored->textContent, clip.textContent);
    EXPECT_EQ(stored->ocrText, std::nullopt);
    EXPECT_EQ(stored->selectedText, u"hello"_qs);
    EXPECT_EQ(stored->pdfPage, 4);
    EXPECT_EQ(stored->structuredJSON, payload.jsonString());
    EXPECT_EQ(stored->structured(), payload);
    // The parts are trimmed and joined by line breaks in the order text, selection, file name,
    // title. There is no recognised text yet, and its absence leaves no blank line.
    EXPECT_EQ(stored->searchableText, u"hello world\nhello\nreport.pdf\nNotes"_qs);
    EXPECT_EQ(stored->contentHash, u"hash-1"_qs);
    // Milliseconds, rounded: .1234 s is stored as 123 ms.
    EXPECT_EQ(stored->createdAt, Date { 1'700'000'000.123 });
    EXPECT_EQ(stored->lastCopiedAt, stored->createdAt);
    EXPECT_FALSE(stored->isPinned);
    EXPECT_EQ(stored->ocrStatus, OCRStatus::pending);
    EXPECT_EQ(stored->copyCount, 1);
    // Reads the column itself, because comparing parsed uuids would not notice a change of letter
    // case or added braces in the stored form.
    EXPECT_EQ(textOf(QStringLiteral("SELECT uuid FROM clips WHERE id = ?"), { id }),
        clip.uuid.toString(QUuid::WithoutBraces).toUpper());

    const std::vector<ClipAsset> assets = m_repository.assets(id);
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(assets[0].clipID, id);
    EXPECT_EQ(assets[0].role, Role::original);
    // Only the first of the two identical originals was given a size, so 40 here means that the
    // first one was kept and the repeat dropped.
    EXPECT_EQ(assets[0].pixelWidth, 40);
    EXPECT_EQ(assets[1].role, Role::thumbnail);
    EXPECT_EQ(assets[1].pixelWidth, std::nullopt);
    // The word occurs only in the file name, so a hit proves that the index is built from the
    // searchable text and not from the clip's text alone.
    EXPECT_EQ(search(u"report"_qs), std::vector<std::int64_t> { id });
}

TEST_F(ClipRepositoryTest, TheSameContentBumpsTheNewestMatchingClipInsteadOfAddingOne)
{
    NewClip first = sampleClip(u"same"_qs, u"h"_qs, Date { 100 });
    first.assets = { sampleAsset(Role::original, u"media/originals/aa/a.png"_qs, 10) };
    const std::int64_t id = insertNew(first);
    m_repository.setPinned(id, true);

    // Text, time and asset all differ from the first clip; only the hash is equal. The hash alone
    // must decide the match, and the stored text, creation time, pin and assets stay those of the
    // first clip.
    NewClip again = sampleClip(u"changed text"_qs, u"h"_qs, Date { 200 });
    again.assets = { sampleAsset(Role::original, u"media/originals/bb/b.png"_qs, 10) };
    EXPECT_EQ(m_repository.insert(again), Outcome::deduplicated(id));

    const Clip stored = *m_repository.clip(id);
    EXPECT_EQ(stored.copyCount, 2);
    EXPECT_EQ(stored.lastCopiedAt, Date { 200 });
    EXPECT_EQ(stored.createdAt, Date { 100 });
    EXPECT_EQ(stored.textContent, u"same"_qs);
    EXPECT_TRUE(stored.isPinned);
    EXPECT_EQ(m_repository.assets(id).size(), 1u); // the second copy's assets are dropped

    // An older copy counts but does not move the time back.
    EXPECT_EQ(m_repository.insert(sampleClip(u"same"_qs, u"h"_qs, Date { 50 })), Outcome::deduplicated(id));
    EXPECT_EQ(m_repository.clip(id)->copyCount, 3);
    EXPECT_EQ(m_repository.clip(id)->lastCopiedAt, Date { 200 });
    EXPECT_EQ(m_repository.count(), 1);
}

TEST_F(ClipRepositoryTest, OfTwoRowsWithOneHashTheOneCopiedLastIsBumped)
{
    const std::int64_t older = insertText(u"x"_qs, 10);
    // Inserted under another hash, since equal hashes would be merged at once. The UPDATE below
    // has no WHERE clause and so gives both rows the hash 'x'.
    const std::int64_t newer = insertNew(sampleClip(u"y"_qs, u"other"_qs, Date { 20 }));
    // Rows the repository itself would not make, as an older program might have left them.
    exec(QStringLiteral("UPDATE clips SET content_hash = 'x'"));
    EXPECT_EQ(m_repository.insert(sampleClip(u"x"_qs, u"x"_qs, Date { 30 })), Outcome::deduplicated(newer));
    EXPECT_EQ(m_repository.clip(older)->copyCount, 1);
    EXPECT_EQ(m_repository.clip(newer)->copyCount, 2);
}

TEST_F(ClipRepositoryTest, TouchPinAndPendingChangeOnlyTheirColumns)
{
    const std::int64_t id = insertText(u"text"_qs, 500);
    // touch() sets the time even when it lies in the past, here from 500 back to 100, and does not
    // count as a copy. A repeated insert() differs on both points: it raises the count and keeps
    // the later time.
    m_repository.touch(id, Date { 100 }); // earlier times are taken as given
    m_repository.setPinned(id, true);
    m_repository.markOCRPending(id);
    Clip stored = *m_repository.clip(id);
    EXPECT_EQ(stored.lastCopiedAt, Date { 100 });
    EXPECT_TRUE(stored.isPinned);
    EXPECT_EQ(stored.ocrStatus, OCRStatus::pending);
    EXPECT_EQ(stored.copyCount, 1);
    m_repository.setPinned(id, false);
    EXPECT_FALSE(m_repository.clip(id)->isPinned);

    // Unknown ids change nothing and are no error.
    m_repository.touch(999, Date { 1 });
    m_repository.setPinned(999, true);
    m_repository.markOCRPending(999);
    m_repository.updateOCR(999, u"x"_qs, OCRStatus::complete);
    EXPECT_TRUE(m_repository.deleteClip(999).isEmpty());
    EXPECT_EQ(m_repository.count(), 1);
}

TEST_F(ClipRepositoryTest, RecognisedTextIsStoredAndSearchable)
{
    NewClip clip = sampleClip(u"caption"_qs, u"h"_qs, Date { 1 });
    clip.kind = ClipKind::image;
    ClipStructuredPayload payload;
    payload.fileNames = QStringList { u"scan.png"_qs };
    clip.structured = payload;
    const std::int64_t id = insertNew(clip);

    // The recognised text is stored with its outer spaces, but enters the searchable text trimmed,
    // between the caption and the file name.
    m_repository.updateOCR(id, u"  invoice total  "_qs, OCRStatus::complete);
    Clip stored = *m_repository.clip(id);
    EXPECT_EQ(stored.ocrText, u"  invoice total  "_qs);
    EXPECT_EQ(stored.ocrStatus, OCRStatus::complete);
    EXPECT_EQ(stored.searchableText, u"caption\ninvoice total\nscan.png"_qs);
    EXPECT_EQ(search(u"invoice"_qs), std::vector<std::int64_t> { id });

    // Passing no text clears the old one, and the searchable text and the index must follow.
    // Otherwise a search for "invoice" would still find a clip that no longer contains it.
    m_repository.updateOCR(id, std::nullopt, OCRStatus::failed);
    stored = *m_repository.clip(id);
    EXPECT_EQ(stored.ocrText, std::nullopt);
    EXPECT_EQ(stored.searchableText, u"caption\nscan.png"_qs);
    EXPECT_TRUE(search(u"invoice"_qs).empty());
}

TEST_F(ClipRepositoryTest, DeletingReportsOnlyFilesThatNoRowNamesAnyMore)
{
    const QString shared = u"media/originals/aa/shared.png"_qs;
    NewClip a = sampleClip(u"a"_qs, u"a"_qs, Date { 1 });
    a.assets = { sampleAsset(Role::original, shared, 10),
        sampleAsset(Role::thumbnail, u"media/thumbs/aa/a.jpg"_qs, 1) };
    NewClip b = sampleClip(u"b"_qs, u"b"_qs, Date { 2 });
    b.assets = { sampleAsset(Role::original, shared, 10) };
    const std::int64_t idA = insertNew(a);
    const std::int64_t idB = insertNew(b);

    // The first deletion reports only the thumbnail, because the other clip still names the shared
    // original. The shared path is due with the second deletion, when its last row goes.
    EXPECT_EQ(m_repository.deleteClip(idA), QStringList { u"media/thumbs/aa/a.jpg"_qs });
    EXPECT_EQ(m_repository.deleteClip(idB), QStringList { shared });
    EXPECT_EQ(assetRowCount(), 0);
    EXPECT_TRUE(search(u"a"_qs).empty());
}

TEST_F(ClipRepositoryTest, DeletingAllCanKeepThePinnedClipsAndTheirFiles)
{
    const QString shared = u"media/originals/aa/shared.png"_qs;
    NewClip pinned = sampleClip(u"p"_qs, u"p"_qs, Date { 1 });
    pinned.assets = { sampleAsset(Role::original, shared, 10) };
    NewClip loose = sampleClip(u"l"_qs, u"l"_qs, Date { 2 });
    loose.assets = { sampleAsset(Role::original, shared, 10),
        sampleAsset(Role::original, u"media/originals/bb/l.png"_qs, 5) };
    const std::int64_t pinnedID = insertNew(pinned);
    insertNew(loose);
    m_repository.setPinned(pinnedID, true);

    // The loose clip named two files, but only its own is reported: the pinned clip keeps the
    // shared one in use. Once pinned clips are included below, that path is reported as well.
    EXPECT_EQ(m_repository.deleteAll(ClipRepository::PinnedClips::excluded),
        QStringList { u"media/originals/bb/l.png"_qs });
    EXPECT_EQ(m_repository.count(), 1);
    EXPECT_EQ(m_repository.assets(pinnedID).size(), 1u);

    EXPECT_EQ(m_repository.deleteAll(ClipRepository::PinnedClips::included), QStringList { shared });
    EXPECT_EQ(m_repository.count(), 0);
    EXPECT_TRUE(m_repository.deleteAll(ClipRepository::PinnedClips::included).isEmpty());
}

TEST_F(ClipRepositoryTest, ManyClipsAreDeletedInPiecesInOneTransaction)
{
    // 1,201 clips: pieces of 500, 500 and 201. The clip in the first piece and the one in the
    // last share a file, which is reported once, after its last user is gone; a file that a clip
    // outside the deletion still names is not reported.
    const QString shared = u"media/originals/cc/shared.png"_qs;
    m_database.writer()->write([&](DatabaseConnection& db) {
        for (int i = 0; i < 1201; ++i) {
            db.execute(QStringLiteral(
                           "INSERT INTO clips (uuid, kind, content_hash, created_at_ms, last_copied_at_ms) "
                           "VALUES (?, 'image', ?, ?, ?)"),
                { QString::number(i), QString::number(i), i, i });
            const QString own = QStringLiteral("media/originals/dd/%1.png").arg(i);
            // Clips 0 and 1200 get the same file, which puts its two users in the first and the
            // last piece.
            const QString path = (i == 0 || i == 1200) ? shared : own;
            db.execute(QStringLiteral(
                           "INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, "
                           "byte_size) VALUES (?, 'original', 'image/png', ?, 'h', 1)"),
                { db.lastInsertedRowID(), path });
        }
    });
    // A clip outside the deletion still names the file of clip 5.
    NewClip survivor = sampleClip(u"survivor"_qs, u"survivor"_qs, Date { 1 });
    survivor.assets = { sampleAsset(Role::original, u"media/originals/dd/5.png"_qs, 1) };
    insertNew(survivor);

    // The ids 1 to 1,201 are assumed, not read back: the rows above were the first in an empty
    // table. The survivor has to be inserted after them, so that its id lies outside this range.
    std::vector<std::int64_t> ids(1201);
    std::iota(ids.begin(), ids.end(), 1);
    const QStringList orphans = m_database.writer()->write(
        [&](DatabaseConnection& db) { return ClipRepository::deleteReturningOrphans(ids, db); });
    // The 1,201 clips name 1,200 different files, as two of them share one. The survivor still
    // uses the file numbered 5, which leaves 1,199.
    EXPECT_EQ(orphans.size(), 1199);
    EXPECT_EQ(orphans.count(shared), 1);
    // The first two pieces cover 1,000 clips but report 998 paths, without the shared file and
    // number 5. These fill indexes 0 to 997, so an index of 999 or more lies in the last piece.
    EXPECT_GE(orphans.indexOf(shared), 999); // by the last piece, once its last user is gone
    EXPECT_FALSE(orphans.contains(u"media/originals/dd/5.png"_qs));
    EXPECT_EQ(m_repository.count(), 1);
    EXPECT_EQ(assetRowCount(), 1);

    // An empty list of ids is valid input and gives an empty result.
    EXPECT_TRUE(
        m_database.writer()
            ->write([&](DatabaseConnection& db) { return ClipRepository::deleteReturningOrphans({}, db); })
            .isEmpty());
}

TEST_F(ClipRepositoryTest, AFailedWriteLeavesNoPartOfIt)
{
    NewClip clip = sampleClip(u"text"_qs, u"h"_qs, Date { 1 });
    const std::int64_t first = insertNew(clip);
    // Same uuid, other content: the row is refused by the schema, and nothing of it stays.
    NewClip clash = sampleClip(u"other"_qs, u"other"_qs, Date { 2 });
    // The hash is new, so insert() does not merge the clip but tries to add a row, and the
    // repeated uuid makes that fail. Neither a clip row nor an asset row may remain, and the
    // existing clip must not be counted as copied again.
    clash.uuid = clip.uuid;
    clash.assets = { sampleAsset(Role::original, u"media/originals/ee/e.png"_qs, 1) };
    EXPECT_THROW(m_repository.insert(clash), DatabaseError);
    EXPECT_EQ(m_repository.count(), 1);
    EXPECT_EQ(assetRowCount(), 0);
    EXPECT_EQ(m_repository.clip(first)->copyCount, 1);
}

TEST_F(ClipRepositoryTest, RowsWithUnknownValuesReadBackWithFallbacksAndAStableIdentity)
{
    const std::int64_t id = insertText(u"t"_qs, 1);
    // Adds a role the program does not know, which must read back as Role::derived.
    exec(QStringLiteral(
             "INSERT INTO clip_assets (clip_id, role, mime_type, relative_path, content_hash, byte_size) "
             "VALUES (?, 'preview', 'image/png', 'media/x', 'h', 1)"),
        { id });
    // Kinds are matched with regard to case, so 'Image' is unknown and falls back to text, not to
    // image.
    exec(QStringLiteral("UPDATE clips SET kind = 'Image', uuid = 'not-a-uuid' WHERE id = ?"), { id });

    const Clip first = *m_repository.clip(id);
    EXPECT_EQ(first.kind, ClipKind::text);
    // The replacement for an unreadable uuid must not be null and must come out the same on each
    // read, through clip() as well as summaries(). A random one made on reading would give the
    // clip a new identity every time.
    EXPECT_FALSE(first.uuid.isNull());
    EXPECT_EQ(m_repository.clip(id)->uuid, first.uuid);
    EXPECT_EQ(m_repository.summaries(std::nullopt, 10, 0).at(0).uuid, first.uuid);
    EXPECT_EQ(m_repository.assets(id).at(0).role, Role::derived);

    // A lower-case uuid is still the same uuid.
    const QUuid uuid = QUuid::createUuid();
    exec(QStringLiteral("UPDATE clips SET uuid = ? WHERE id = ?"),
        { uuid.toString(QUuid::WithoutBraces), id });
    EXPECT_EQ(m_repository.clip(id)->uuid, uuid);
}

} // namespace
} // namespace plim
