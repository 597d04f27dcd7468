/*
 * Packs small gzip-compressed tar archives with libarchive and checks what the update code
 * unpacks, what it refuses and what it leaves on disk. The first two tests hand the archive
 * straight to UpdateArchive::unpack with a limit of 4096 bytes and 4 entries. The others go
 * through UpdatePackage::verifyAndUnpack, which takes its bounds and digest from an UpdateOffer.
 * Both calls give nullopt on success and otherwise a reason, which the tests search for a telling
 * word. Every run unpacks into a folder of its own, created empty just before the call, so
 * whatever is found there came from that run.
 */
#include "platform/linux/UpdateArchive.h"
#include "platform/linux/UpdatePackage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

namespace plim {
namespace {

// One entry of an archive the test writes, in any form tar can carry.
struct Entry {
    // Raw bytes rather than a QString, so that a case can carry a name that is not valid UTF-8.
    QByteArray path;
    mode_t type = AE_IFREG;
    QByteArray content;
    mode_t permissions = 0644;
    // Serves symbolic and hard links alike; for other entries it is not read.
    QByteArray linkTarget;
    // Tar has hard links as ordinary entries with a target, so `type` stays AE_IFREG and this flag
    // alone makes the difference.
    bool hardLink = false;
};

// Writes a gzip-compressed tar archive of `entries` as a hostile packager could.
void writeArchive(const QString& path, const std::vector<Entry>& entries)
{
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    // A failure here returns from this helper only, not from the test that called it.
    ASSERT_EQ(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.path.constData());
        archive_entry_set_filetype(entry, e.type);
        archive_entry_set_perm(entry, e.permissions);
        if (e.type == AE_IFLNK) {
            archive_entry_set_symlink(entry, e.linkTarget.constData());
        }
        if (e.hardLink) {
            archive_entry_set_hardlink(entry, e.linkTarget.constData());
        }
        if (e.type == AE_IFCHR) {
            archive_entry_set_rdev(entry, makedev(1, 3));
        }
        // The size goes into the header, so it must be set before the header is written. Only a
        // regular file has a body; a hard link counts as a regular file by type and needs the
        // extra check to get 0.
        archive_entry_set_size(entry, e.type == AE_IFREG && !e.hardLink ? e.content.size() : 0);
        archive_write_header(writer, entry);
        if (e.type == AE_IFREG && !e.content.isEmpty()) {
            archive_write_data(writer, e.content.constData(), std::size_t(e.content.size()));
        }
        archive_entry_free(entry);
    }
    // Closing writes the end of the archive and flushes the compressor; the tests read the file
    // back right after this function.
    archive_write_close(writer);
    archive_write_free(writer);
}

// A valid entry of 19 bytes. Placed ahead of a bad one, it shows that the whole archive is
// refused, not just the bad entry.
const Entry program { "bin/plim", AE_IFREG, "#!/bin/sh\necho new\n", 0755 };

// Each case is refused for its own reason, so a refusal on other grounds fails the test too.
TEST(UpdateArchiveTest, RefusesEveryEntryThatIsNotAPlainFileOrFolderInside)
{
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        const char* reasonContains;
        // Refused from the headers, before anything is written.
        bool writesNothing = true;
    };
    // Where an absolute path in the archive would write.
    QTemporaryDir outside;
    // Points into a second temporary folder that exists and is writable, so a write that followed
    // this path would succeed and be noticed below.
    const QByteArray absolute = QFile::encodeName(outside.filePath(QStringLiteral("evil")));
    // The numbers sit close to the limits of 4096 bytes and 4 entries. One file of 5000 bytes is
    // too large alone; two of 2100 fit singly but make 4219 with the program's 19. The "too many
    // files" case has four files and one folder, so it is refused only if folders count as well.
    // Byte E9 followed by a dot, and C3 at the end of a name, are both broken UTF-8. The repeated
    // file has harmless headers and fails only while writing, hence its `false`.
    const std::vector<Case> cases = {
        { "absolute path", { program, { absolute, AE_IFREG, "x" } }, "absolute" },
        { "parent folder", { program, { "bin/../../evil", AE_IFREG, "x" } }, "out of its folder" },
        { "parent folder first", { { "../evil", AE_IFREG, "x" } }, "out of its folder" },
        { "symbolic link", { program, { "share/link", AE_IFLNK, {}, 0777, "/etc/passwd" } }, "symbolic link" },
        { "hard link", { program, { "bin/other", AE_IFREG, {}, 0644, "bin/plim", true } }, "hard link" },
        { "device", { program, { "dev/null", AE_IFCHR } }, "device" },
        { "pipe", { program, { "fifo", AE_IFIFO } }, "not a plain file" },
        { "larger than allowed", { program, { "big", AE_IFREG, QByteArray(5000, 'x') } }, "larger" },
        { "larger than allowed in all",
            { program, { "a", AE_IFREG, QByteArray(2100, 'x') }, { "b", AE_IFREG, QByteArray(2100, 'y') } },
            "larger" },
        { "too many files", { program, { "a", AE_IFREG, "1" }, { "b", AE_IFREG, "2" }, { "c", AE_IFDIR }, { "c/d", AE_IFREG, "3" } },
            "too many files" },
        { "a name that is not UTF-8", { program, { "share/caf\xe9.txt", AE_IFREG, "x" } }, "not UTF-8" },
        { "a name cut inside a character", { program, { "share/\xc3", AE_IFREG, "x" } }, "not UTF-8" },
        { "the same file twice", { program, program }, "could not be written", false },
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString archivePath = folder.filePath(QStringLiteral("a.tar.gz"));
        writeArchive(archivePath, c.entries);
        const QString destination = folder.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkdir(destination));
        const auto refusal = UpdateArchive::unpack(archivePath, destination, 4096, 4);
        // Must stop the test, since the next line dereferences the optional.
        ASSERT_TRUE(refusal) << c.name;
        EXPECT_TRUE(refusal->contains(QLatin1String(c.reasonContains))) << c.name << ": " << refusal->toStdString();
        if (c.writesNothing) {
            // Hidden entries are included, so a leftover whose name starts with a dot counts as
            // well.
            EXPECT_TRUE(QDir(destination).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(QFile::decodeName(absolute))) << c.name;
        // Both "../evil" and "bin/../../evil" resolve to this place, next to the destination
        // folder.
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("evil")))) << c.name;
    }
}

// The archive holds exactly four entries and the limit is 4, so the limit itself is still allowed.
// No entry exists for "share" or "share/plim": unpacking has to create missing parent folders.
TEST(UpdateArchiveTest, UnpacksFilesAndFoldersWithOnlyTheirExecuteBits)
{
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("a.tar.gz"));
    writeArchive(archivePath,
        { { "bin", AE_IFDIR, {}, 0777 }, { "bin/plim", AE_IFREG, "#!/bin/sh\n", 04777 },
            { "share/plim/notes.txt", AE_IFREG, "notes", 0666 },
            { "share/plim/caf\xc3\xa9 \xf0\x9f\x98\x80.txt", AE_IFREG, "UTF-8" } });
    const QString destination = folder.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkdir(destination));
    ASSERT_EQ(UpdateArchive::unpack(archivePath, destination, 4096, 4), std::nullopt);
    // The same name as in the archive, there spelled as UTF-8 bytes: C3 A9 is U+00E9, and the four
    // bytes from F0 are U+1F600, which needs a surrogate pair in a QString.
    EXPECT_TRUE(QFileInfo::exists(destination + QStringLiteral("/share/plim/caf\u00e9 \U0001F600.txt")));

    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(destination + QStringLiteral("/bin/plim")).constData(), &status), 0);
    // The mask 07777 keeps the set-user-id bit in view: 04777 in the archive must come out as
    // 0755, without that bit and without write access for group and others.
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    ASSERT_EQ(::stat(QFile::encodeName(destination + QStringLiteral("/share/plim/notes.txt")).constData(), &status), 0);
    // No execute bit in the archive, so 0666 becomes 0644.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ASSERT_EQ(::stat(QFile::encodeName(destination + QStringLiteral("/bin")).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    QFile notes(destination + QStringLiteral("/share/plim/notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), "notes");
}

// The archive is taken apart only when it is exactly the one the signed feed describes; after a
// refusal nothing of it is left in the staging folder.
TEST(UpdateArchiveTest, UnpacksOnlyTheArchiveOfTheSizeAndDigestTheFeedGives)
{
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("a.tar.gz"));
    writeArchive(archivePath, { program });
    QFile archive(archivePath);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);

    struct Case {
        const char* name;
        qint64 size;
        QByteArray sha256;
        // nullptr marks the case that must be accepted.
        const char* reasonContains;
    };
    QByteArray otherDigest = digest;
    // Flips one bit and keeps the length, so only comparing the digests can tell the two apart.
    otherDigest[0] = char(otherDigest[0] ^ 1);
    // The sizes are off by one byte in either direction while the digest is right, so the size has
    // to be checked for itself.
    const Case cases[] = {
        { "as described", bytes.size(), digest, nullptr },
        { "longer than described", bytes.size() - 1, digest, "size" },
        { "shorter than described", bytes.size() + 1, digest, "size" },
        { "another digest", bytes.size(), otherDigest, "SHA-256" },
    };
    for (const Case& c : cases) {
        const QString staging = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkdir(staging));
        UpdateOffer offer;
        offer.size = c.size;
        offer.sha256 = c.sha256;
        const auto refusal = UpdatePackage::verifyAndUnpack(archivePath, offer, staging);
        if (c.reasonContains == nullptr) {
            EXPECT_EQ(refusal, std::nullopt) << c.name;
            EXPECT_TRUE(QFileInfo(staging + QStringLiteral("/bin/plim")).isExecutable()) << c.name;
        } else {
            ASSERT_TRUE(refusal) << c.name;
            EXPECT_TRUE(refusal->contains(QLatin1String(c.reasonContains))) << c.name;
            EXPECT_TRUE(QDir(staging).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) << c.name;
        }
    }
}

// Programs and data compress many times over: the bound on what unpacking writes is the size
// the signed feed states, or a cap far above any release, never a multiple of the archive's size.
TEST(UpdateArchiveTest, AnArchiveThatCompressesWellIsBoundOnlyByTheStatedSize)
{
    QTemporaryDir folder;
    const QString archivePath = folder.filePath(QStringLiteral("a.tar.gz"));
    // 4 MiB of equal bytes; the assertion below needs the archive to stay under one hundredth of
    // that, at most 41943 bytes.
    const QByteArray data(4 * 1024 * 1024, '\0');
    writeArchive(archivePath, { program, { "share/plim/data.bin", AE_IFREG, data } });
    QFile archive(archivePath);
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    const QByteArray bytes = archive.readAll();
    ASSERT_LT(bytes.size() * 100, data.size()) << "the archive must compress far better than 4:1";

    // The stated size is exactly the sum of the file contents, 4194304 + 19 = 4194323, and must be
    // enough: neither headers nor folders count towards it. Half of the data's size, 2097152, must
    // be refused.
    const struct {
        const char* name;
        std::optional<qint64> unpackedSize;
        bool unpacked;
    } cases[] = {
        { "no size stated", std::nullopt, true },
        { "the size stated", data.size() + program.content.size(), true },
        { "a smaller size stated", data.size() / 2, false },
    };
    for (const auto& c : cases) {
        const QString staging = folder.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkdir(staging));
        UpdateOffer offer;
        offer.size = bytes.size();
        offer.sha256 = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        offer.unpackedSize = c.unpackedSize;
        const auto refusal = UpdatePackage::verifyAndUnpack(archivePath, offer, staging);
        EXPECT_EQ(!refusal.has_value(), c.unpacked) << c.name << ": " << refusal.value_or(QString()).toStdString();
        // QFileInfo gives size 0 for a file that does not exist, so the refused case also fails if
        // a partly written file stays behind.
        EXPECT_EQ(QFileInfo(staging + QStringLiteral("/share/plim/data.bin")).size(), c.unpacked ? data.size() : 0)
            << c.name;
    }
}

} // namespace
} // namespace plim
