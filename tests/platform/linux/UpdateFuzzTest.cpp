/*
 * Feeds randomly altered input to the update code and checks properties that must hold whatever
 * the outcome. One test mutates a JSON feed, signs the result and inspects any offer that
 * UpdateFeed::read returns. The other mutates a tar archive built in memory by tarOf, unpacks it
 * and walks through what landed on disk. Refusing the input is a valid result in both. The
 * generators start from fixed numbers, and each round puts its number into the failure message.
 */
#include "FuzzInput.h"
#include "MinisignTestSigner.h"
#include "platform/linux/UpdateArchive.h"
#include "platform/linux/UpdateFeed.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <random>

namespace plim {
namespace {

// Feeds signed by the program's own key, so the fuzzing reaches past the signature: whatever
// they hold, an offer that comes out is one the program can act on safely.
TEST(UpdateFuzzTest, ASignedFeedGivesOnlySafeOffers)
{
    const test::MinisignTestSigner plimKey(1);
    const auto key = MinisignPublicKey::parse(plimKey.publicKeyLine());
    ASSERT_TRUE(key);
    const QUrl feedURL(QStringLiteral("https://updates.example.org/plim/feed.json"));
    // The first piece needs the delimiter `feed` because the text (build 7) is followed by a
    // quote, which would end a plain raw string. The seed has every field the checks below look
    // at, so mutations can hit each of them.
    const QByteArray seed
        = R"feed({"version":"0.2.0","displayVersion":"0.2.0 (build 7)","archive":"files/plim-0.2.0.tar.gz",)feed"
          R"("size":1234,"unpackedSize":99999,"sha256":")"
        + QByteArray(64, 'a') + R"(","releaseNotes":"https://example.org/notes"})";
    // Fragments likely to upset the reader: escapes for invisible or directional characters and a
    // lone surrogate, path and address pieces, numbers that are negative or too large, and bare
    // JSON punctuation.
    const std::vector<QByteArray> tokens { "\\u202e", "\\u2066", "\\u200b", "\\u2028", "\\u0000", "\\ud800",
        "..", "//", "http://", "file:", "-1", "1e400", "99999999999999", "\"", "\\", "{", "}", ",", "null" };

    std::mt19937 random(66);
    const int rounds = test::fuzzRounds(300);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray feed = test::mutated(seed, random, tokens);
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << feed.toStdString());
        // Signed after the mutation, so the signature fits and the altered content itself is what
        // gets judged.
        const UpdateFeed::Result result
            = UpdateFeed::read(feed, plimKey.sign(feed), *key, feedURL, QStringLiteral("0.1.0"));
        // Has to stop the test on failure, as the code below relies on the offer and the outcome
        // agreeing.
        ASSERT_EQ(result.offer.has_value(), result.outcome == UpdateFeed::Outcome::offer);
        if (!result.offer) {
            continue;
        }
        const UpdateOffer& offer = *result.offer;
        EXPECT_GT(offer.size, 0);
        EXPECT_LE(offer.size, UpdateFeed::maximumArchiveBytes);
        EXPECT_GT(offer.unpackedLimit(), 0);
        EXPECT_LE(offer.unpackedLimit(), UpdateOffer::largestUnpackedSize);
        EXPECT_EQ(offer.sha256.size(), 32);
        // Looks at the scheme alone; it keeps out addresses such as those the "file:" fragment can
        // produce.
        EXPECT_TRUE(offer.archiveURL.scheme() == QStringLiteral("https")
            || offer.archiveURL.scheme() == QStringLiteral("http"));
        const QString shown = offer.item.displayVersion;
        EXPECT_FALSE(shown.isEmpty());
        // Goes by whole code points, since a character beyond the 16-bit range would otherwise
        // show up as two surrogates and hide its category. Other_Format takes in U+202E, U+2066
        // and U+200B from the fragments, Other_Control takes in U+0000.
        for (const char32_t c : shown.toUcs4()) {
            const QChar::Category category = QChar::category(c);
            EXPECT_NE(category, QChar::Other_Format) << std::hex << unsigned(c);
            EXPECT_NE(category, QChar::Other_Control) << std::hex << unsigned(c);
        }
        if (offer.item.releaseNotesURL) {
            EXPECT_EQ(offer.item.releaseNotesURL->scheme(), QStringLiteral("https"));
        }
    }
}

// Builds an uncompressed tar in memory, so that mutations strike the tar headers directly instead
// of just breaking a gzip stream. A path ending in a slash becomes a folder.
QByteArray tarOf(const std::vector<std::pair<QByteArray, QByteArray>>& files)
{
    // libarchive writes into this fixed buffer and cannot enlarge it, so a bigger seed needs a
    // bigger buffer.
    QByteArray out(64 * 1024, '\0');
    std::size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_none(writer);
    // Keeps the last block from being padded to full size, which would give the mutations many
    // meaningless bytes to hit.
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open_memory(writer, out.data(), std::size_t(out.size()), &used);
    for (const auto& [path, content] : files) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, path.constData());
        archive_entry_set_filetype(entry, path.endsWith('/') ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(entry, 0755);
        archive_entry_set_size(entry, path.endsWith('/') ? 0 : content.size());
        archive_write_header(writer, entry);
        archive_write_data(writer, content.constData(), std::size_t(content.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    // Comes after closing, because only then does `used` include the end of the archive.
    out.truncate(qsizetype(used));
    return out;
}

// Damaged archives: unpacking never writes outside its folder, never leaves a link or anything
// but plain files and folders, and never writes more than it may.
TEST(UpdateFuzzTest, ADamagedArchiveStaysInsideItsFolderAndItsBounds)
{
    // Undamaged, this fits the limits: 19 + 700 + 1 = 720 bytes of 4096 and four entries of 8. The
    // 700 bytes span two tar blocks of 512.
    const QByteArray seed = tarOf({ { "bin/", {} }, { "bin/plim", "#!/bin/sh\necho new\n" },
        { "share/plim/notes.txt", QByteArray(700, 'n') }, { "share/plim/caf\xc3\xa9.txt", "x" } });
    ASSERT_FALSE(seed.isEmpty());
    // The digits matter in tar headers, where numbers are octal text and the entry type is one
    // character: 0 is a file, 2 a symbolic link, 5 a folder.
    const std::vector<QByteArray> tokens { "../", "/", "\xff", "0", "7", "2", "5", "777777", "ustar", "\0" };
    constexpr qint64 maximumBytes = 4096;

    QTemporaryDir folder;
    std::mt19937 random(5);
    const int rounds = test::fuzzRounds(100);
    for (int round = 0; round < rounds; ++round) {
        const QByteArray archive = test::mutated(seed, random, tokens);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const QString archivePath = folder.filePath(QStringLiteral("a.tar"));
        {
            // The inner scope closes the file, so all bytes are written out before unpacking reads
            // it.
            QFile file(archivePath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(archive);
        }
        // The extra level "round" catches an entry that climbs one folder up: it would appear
        // beside "out". The level is removed and made anew each round.
        const QString destination = folder.filePath(QStringLiteral("round/out"));
        QDir(folder.filePath(QStringLiteral("round"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(destination));

        const auto refusal = UpdateArchive::unpack(archivePath, destination, maximumBytes, 8);

        EXPECT_EQ(QDir(folder.filePath(QStringLiteral("round")))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("out") });
        qint64 written = 0;
        // QDir::System is needed to list pipes, devices and broken links, which Qt otherwise
        // passes over. Links to folders are not followed.
        QDirIterator entries(destination,
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (entries.hasNext()) {
            const QFileInfo entry(entries.next());
            EXPECT_FALSE(entry.isSymLink()) << entry.filePath().toStdString();
            EXPECT_TRUE(entry.isFile() || entry.isDir()) << entry.filePath().toStdString();
            EXPECT_FALSE(entry.permissions() & (QFile::WriteGroup | QFile::WriteOther))
                << entry.filePath().toStdString();
            if (entry.isFile()) {
                written += entry.size();
            }
        }
        // Checked after a refusal too, so a partly unpacked archive is held to the same limit.
        EXPECT_LE(written, maximumBytes);
        if (refusal) {
            EXPECT_FALSE(refusal->isEmpty());
        }
    }
}

} // namespace
} // namespace plim
