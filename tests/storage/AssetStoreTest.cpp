/*
 * Exercises AssetStore on a real temporary directory: how stored files are named, which paths are
 * refused, and what storing, removing, listing and sweeping leave on disk. Tests act through the
 * store and then look at the files behind its back, or plant and backdate files first and let the
 * store find them. Ages are measured against a simulated clock, so a file's date means something
 * only relative to m_clock.
 */
#include "StorageTestSupport.h"

#include "platform/AtomicFile.h"
#include "storage/AssetStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <stdexcept>
#include <thread>

namespace plim {
namespace {

using Bucket = AssetStore::Bucket;
using AssetError = AssetStore::AssetError;

// Uses lstat, so a symbolic link reports its own mode. A path that cannot be read gives 0, which
// matches neither 0600 nor 0700, so a missing file fails the check.
mode_t assetModeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class AssetStoreTest : public ::testing::Test {
protected:
    QString root() const { return m_dir.path() + QStringLiteral("/Plim"); }
    QString under(const QString& relative) const { return root() + u'/' + relative; }

    // Hidden and System make dot files and broken links count as leftovers too. A media/tmp that
    // does not exist also lists as empty.
    QStringList tmpEntries() const
    {
        return QDir(under(u"media/tmp"_qs))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // Goes around the store: makes the parent folders and replaces whatever the file held. The
    // ASSERT leaves only this helper, not the calling test.
    void writeRaw(const QString& relative, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(under(relative)).absolutePath());
        QFile file(under(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Sets access and modification time, cut to whole seconds, so a file can be up to a second
    // older than asked: 1000.75 becomes 1000. A later write to the file, or a new entry in the
    // folder, would move the date again, so call this last.
    void setModified(const QString& relative, double secondsSince1970)
    {
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = time_t(secondsSince1970);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, QFile::encodeName(under(relative)).constData(), times, AT_SYMLINK_NOFOLLOW),
            0);
    }

    // The order of these members matters: m_store's initializer calls root(), which reads m_dir,
    // and takes m_clock, so both must be built before it. Destruction runs the other way, and the
    // directory goes last.
    QTemporaryDir m_dir;
    sim::SimClock m_clock;
    AssetStore m_store { root(), m_clock };
};

TEST_F(AssetStoreTest, HashesAndExtensionsMakeTheNames)
{
    EXPECT_EQ(AssetStore::sha256Hex(QByteArray("abc")),
        u"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"_qs);
    // What is kept here is lower-cased ASCII letters, at most eight; dots, spaces and signs are
    // dropped, so tar.gz gives targz. When nothing is left, as with é or the full-width letters,
    // the name falls back to bin.
    const std::pair<QString, QString> extensions[]
        = { { u"PNG"_qs, u"png"_qs }, { u".jpeg"_qs, u"jpeg"_qs }, { u"tar.gz"_qs, u"targz"_qs },
              { u"abcdefghijkl"_qs, u"abcdefgh"_qs }, { u""_qs, u"bin"_qs }, { u"é"_qs, u"bin"_qs },
              { u"-_+"_qs, u"bin"_qs }, { u"J P G"_qs, u"jpg"_qs }, { u"ＰＮＧ"_qs, u"bin"_qs } };
    for (const auto& [given, expected] : extensions) {
        EXPECT_EQ(AssetStore::sanitizeExtension(given), expected) << given.toStdString();
    }
    EXPECT_EQ(
        AssetStore::relativePath(Bucket::thumbs, u"c0ffee"_qs, u"JPG"_qs), u"media/thumbs/c0/c0ffee.jpg"_qs);
}

TEST_F(AssetStoreTest, PathsThatCouldLeaveTheMediaFolderAreRefused)
{
    // Beyond absolute paths and dot segments, this covers empty segments, a backslash, a first
    // segment that is not exactly media, and an embedded NUL, at which a C file call would stop
    // reading the name.
    const QString refused[] = { u""_qs, u"/etc/passwd"_qs, u"~/x"_qs, u"media"_qs, u"media/"_qs,
        u"media//x"_qs, u"media/./x"_qs, u"media/../plim.sqlite"_qs, u"media/originals/.."_qs, u"media\\x"_qs,
        u"media/x"_qs + QChar(0) + u"y"_qs, u"cache/x"_qs, u"Media/x"_qs, u"./media/x"_qs };
    for (const QString& path : refused) {
        EXPECT_FALSE(AssetStore::validateRelativePath(path)) << path.toStdString();
        EXPECT_FALSE(m_store.exists(path)) << path.toStdString();
        EXPECT_THROW(m_store.url(path), AssetError) << path.toStdString();
        EXPECT_THROW(m_store.data(path), AssetError) << path.toStdString();
        EXPECT_THROW(m_store.remove(path), AssetError) << path.toStdString();
    }
    try {
        m_store.url(u"media/../x"_qs);
        ADD_FAILURE();
    } catch (const AssetError& error) {
        EXPECT_EQ(error, AssetError(AssetError::Kind::invalidRelativePath, u"media/../x"_qs));
    }
    EXPECT_EQ(m_store.url(u"media/x"_qs), under(u"media/x"_qs));
    EXPECT_EQ(m_store.url(u"media/originals/ab/a b.png"_qs), under(u"media/originals/ab/a b.png"_qs));
}

TEST_F(AssetStoreTest, StoringTheSameBytesTwiceWritesOnce)
{
    const QByteArray bytes("picture bytes");
    const AssetStore::StoredAsset first = m_store.storeOriginal(bytes, u"PNG"_qs);
    const QString hash = AssetStore::sha256Hex(bytes);
    EXPECT_EQ(first,
        (AssetStore::StoredAsset { QStringLiteral("media/originals/%1/%2.png").arg(hash.left(2), hash), hash,
            bytes.size(), false }));
    EXPECT_EQ(m_store.data(first.relativePath), bytes);
    EXPECT_TRUE(m_store.exists(first.relativePath));

    // The existing file is kept as it is: not read, not compared, not rewritten.
    writeRaw(first.relativePath, QByteArray("already here"));
    const AssetStore::StoredAsset second = m_store.storeOriginal(bytes, u"png"_qs);
    EXPECT_EQ(second.relativePath, first.relativePath);
    EXPECT_TRUE(second.wasAlreadyPresent);
    EXPECT_EQ(m_store.data(first.relativePath), QByteArray("already here"));
    EXPECT_TRUE(tmpEntries().isEmpty());
}

TEST_F(AssetStoreTest, FilesAndFoldersArePrivateToTheUser)
{
    // With the umask cleared, the modes seen below are the ones the store asks for; a strict umask
    // would hide a mode that is too wide. The umask belongs to the whole process, so it is put
    // back before any check.
    const mode_t previous = ::umask(0);
    const AssetStore::StoredAsset stored = m_store.storeOriginal(QByteArray("x"), u"bin"_qs);
    ::umask(previous);
    EXPECT_EQ(assetModeOf(under(stored.relativePath)), mode_t(0600));
    for (const QString& folder : { root(), under(u"media"_qs), under(u"media/originals"_qs),
             QFileInfo(under(stored.relativePath)).absolutePath(), under(u"media/tmp"_qs) }) {
        EXPECT_EQ(assetModeOf(folder), mode_t(0700)) << folder.toStdString();
    }
}

TEST_F(AssetStoreTest, AThumbnailIsNamedAfterItsOriginalButCarriesItsOwnHash)
{
    const QString originalHash = AssetStore::sha256Hex(QByteArray("original"));
    const QByteArray jpeg("jpeg bytes");
    const AssetStore::StoredAsset thumb = m_store.storeThumbnail(jpeg, originalHash, u"jpg"_qs);
    EXPECT_EQ(
        thumb.relativePath, QStringLiteral("media/thumbs/%1/%2.jpg").arg(originalHash.left(2), originalHash));
    EXPECT_EQ(thumb.contentHash, AssetStore::sha256Hex(jpeg));
    EXPECT_NE(thumb.contentHash, originalHash);
    EXPECT_FALSE(thumb.wasAlreadyPresent);

    // One original, one thumbnail: a different one later is not written.
    const AssetStore::StoredAsset again
        = m_store.storeThumbnail(QByteArray("other"), originalHash, u"jpg"_qs);
    EXPECT_TRUE(again.wasAlreadyPresent);
    // The hash describes the bytes handed in, not those on disk, which are still the first
    // thumbnail. With wasAlreadyPresent set, contentHash may therefore not match the file.
    EXPECT_EQ(again.contentHash, AssetStore::sha256Hex(QByteArray("other")));
    EXPECT_EQ(m_store.data(thumb.relativePath), jpeg);
}

TEST_F(AssetStoreTest, AFailedWriteLeavesNoTemporaryFile)
{
    // A name longer than the file system allows passes every check up to the final rename.
    const QString longHash = QString(300, u'a');
    try {
        // The file name is 300 characters plus .jpg, past the usual 255-byte limit, while its
        // folder aa is short enough to be made.
        m_store.storeThumbnail(QByteArray("x"), longHash, u"jpg"_qs);
        ADD_FAILURE() << "expected writeFailed";
    } catch (const AssetError& error) {
        EXPECT_EQ(error.kind(), AssetError::Kind::writeFailed);
        EXPECT_EQ(error.detail(), QStringLiteral("rename errno %1").arg(ENAMETOOLONG));
    }
    EXPECT_TRUE(tmpEntries().isEmpty());

    // A file where the hash folder should be: the folder cannot be made.
    const QByteArray bytes("y");
    writeRaw(u"media/originals/"_qs + AssetStore::sha256Hex(bytes).left(2), QByteArray("in the way"));
    EXPECT_THROW(m_store.storeOriginal(bytes, u"bin"_qs), AtomicFileError);
    EXPECT_TRUE(tmpEntries().isEmpty());
}

TEST_F(AssetStoreTest, RemovingAMissingFileIsNoError)
{
    const AssetStore::StoredAsset stored = m_store.storeOriginal(QByteArray("z"), u"png"_qs);
    m_store.remove(stored.relativePath);
    EXPECT_FALSE(m_store.exists(stored.relativePath));
    EXPECT_TRUE(QFileInfo(under(stored.relativePath)).dir().exists()); // its folder stays
    m_store.remove(stored.relativePath);
    EXPECT_THROW(m_store.data(stored.relativePath), AssetStore::FileError);
}

TEST_F(AssetStoreTest, ListingAndMeasuringTheMediaFolder)
{
    EXPECT_TRUE(m_store.allRelativePaths().isEmpty());
    EXPECT_EQ(m_store.totalBytes(), 0);

    const AssetStore::StoredAsset original = m_store.storeOriginal(QByteArray(100, 'o'), u"png"_qs);
    const AssetStore::StoredAsset thumb
        = m_store.storeThumbnail(QByteArray(10, 't'), original.contentHash, u"jpg"_qs);
    writeRaw(u"media/originals/ab/.hidden"_qs, QByteArray(5, 'h'));
    writeRaw(u"media/tmp/leftover.tmp"_qs, QByteArray(7, 'l'));
    ASSERT_TRUE(QFile::link(under(original.relativePath), under(u"media/originals/ab/link.png"_qs)));

    // The listing leaves out the hidden file, media/tmp and the link. The total counts the first
    // two but not the link's target a second time: 122 bytes, where following the link would give
    // 222.
    EXPECT_EQ(m_store.allRelativePaths(), (QStringList { original.relativePath, thumb.relativePath }));
    EXPECT_EQ(m_store.totalBytes(), 100 + 10 + 5 + 7);
}

TEST_F(AssetStoreTest, TheSweepRemovesOnlyTemporaryFilesOlderThanTheAge)
{
    m_store.sweepTmp(3600); // no media/tmp yet: nothing happens
    const double now = m_clock.now().secondsSince1970;
    writeRaw(u"media/tmp/young.tmp"_qs, "y");
    writeRaw(u"media/tmp/old.tmp"_qs, "o");
    writeRaw(u"media/tmp/.hidden-old"_qs, "h");
    writeRaw(u"media/tmp/old-folder/inside"_qs, "i");
    // One second to either side of the 3600 limit; the cut to whole seconds in setModified still
    // keeps young.tmp below it.
    setModified(u"media/tmp/young.tmp"_qs, now - 3599);
    setModified(u"media/tmp/old.tmp"_qs, now - 3601);
    setModified(u"media/tmp/.hidden-old"_qs, now - 7200);
    // Dated after the file inside was written, since adding an entry renews a folder's date. The
    // inner file is not backdated, yet must go with its folder.
    setModified(u"media/tmp/old-folder"_qs, now - 7200);
    writeRaw(u"media/originals/aa/keep.png"_qs, "k");
    setModified(u"media/originals/aa/keep.png"_qs, now - 99999);

    m_store.sweepTmp(3600);
    EXPECT_EQ(tmpEntries(), QStringList { u"young.tmp"_qs });
    EXPECT_TRUE(QFile::exists(under(u"media/originals/aa/keep.png"_qs)));
}

// A file stored again is in use again: its date says so, so that a sweep of stray files does not
// take it for one left long ago while the row that names it is being written.
TEST_F(AssetStoreTest, StoringAgainDatesTheFileNow)
{
    const QByteArray bytes("picture bytes");
    const QString original = m_store.storeOriginal(bytes, u"png"_qs).relativePath;
    const QString thumbnail
        = m_store.storeThumbnail("thumb", AssetStore::sha256Hex(bytes), u"jpg"_qs).relativePath;
    // The quarter second shows that the date is set with its fraction: one cut to whole seconds
    // would miss the 0.001 tolerance below.
    m_clock.setNow(Date { 1'800'000'000.25 });
    for (const QString& path : { original, thumbnail }) {
        setModified(path, 1'700'000'000);
    }

    EXPECT_TRUE(m_store.storeOriginal(bytes, u"png"_qs).wasAlreadyPresent);
    // This overload hands the lock back through held, which stays locked to the end of the test,
    // so the storeThumbnail call below has to finish while it is held.
    AssetStore::ContentLock held;
    EXPECT_TRUE(m_store.storeOriginal(bytes, u"png"_qs, held).wasAlreadyPresent);
    EXPECT_TRUE(held.owns_lock());
    EXPECT_TRUE(m_store.storeThumbnail("thumb", AssetStore::sha256Hex(bytes), u"jpg"_qs).wasAlreadyPresent);
    for (const QString& path : { original, thumbnail }) {
        const QDateTime modified = QFileInfo(under(path)).lastModified();
        EXPECT_NEAR(double(modified.toMSecsSinceEpoch()) / 1000, 1'800'000'000.25, 0.001)
            << path.toStdString();
    }
    EXPECT_EQ(m_store.data(original), bytes);
}

TEST_F(AssetStoreTest, RemovingUnreferencedFilesAsksTheHistoryOnceAndKeepsWhatItNames)
{
    const double now = m_clock.now().secondsSince1970;
    const QStringList files = { u"media/originals/aa/named.png"_qs, u"media/originals/bb/stray.png"_qs,
        u"media/thumbs/cc/young.jpg"_qs };
    for (const QString& file : files) {
        writeRaw(file, "x");
        setModified(file, now - 7200);
    }
    setModified(files[2], now - 60);
    const QStringList asked = files + QStringList { u"media/originals/dd/gone.png"_qs, u"/etc/passwd"_qs };

    int questions = 0;
    const AssetStore::Removal removal = m_store.removeUnreferenced(
        asked,
        [&] {
            ++questions;
            return QSet<QString> { files[0] };
        },
        Date { now - 3600 });
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(QFile::exists(under(files[0]))); // named by a row
    EXPECT_FALSE(QFile::exists(under(files[1]))); // stray and old
    EXPECT_TRUE(QFile::exists(under(files[2]))); // stray but young
    EXPECT_EQ(removal.removed, 2); // the stray one, and the one already gone
    // The refused path is reported here instead of thrown, and the size is asserted because the
    // next line indexes the list.
    ASSERT_EQ(removal.failures.size(), 1);
    EXPECT_TRUE(removal.failures[0].contains(u"/etc/passwd"_qs)) << removal.failures[0].toStdString();

    // Without a date limit the young one goes too; when the history cannot be asked, nothing goes.
    EXPECT_THROW(m_store.removeUnreferenced(
                     files, []() -> QSet<QString> { throw std::runtime_error("database locked"); }),
        std::runtime_error);
    // The callback threw and the file is still there, so the answer has to be in hand before the
    // first removal.
    EXPECT_TRUE(QFile::exists(under(files[2])));
    // Again 2: bb/stray.png, already gone since the first call, still counts, and cc/young.jpg now
    // goes.
    EXPECT_EQ(m_store.removeUnreferenced(files, [&] { return QSet<QString> { files[0] }; }).removed, 2);
    EXPECT_FALSE(QFile::exists(under(files[2])));
    EXPECT_TRUE(QFile::exists(under(files[0])));
}

TEST_F(AssetStoreTest, ConcurrentWritersOfTheSameContentBothSucceed)
{
    const QByteArray bytes(200'000, 'c');
    std::vector<std::thread> threads;
    // Sized before the threads start: each one writes only its own element, which needs no lock as
    // long as the vector is not resized.
    std::vector<AssetStore::StoredAsset> results(8);
    for (std::size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = m_store.storeOriginal(bytes, u"bin"_qs); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const AssetStore::StoredAsset& result : results) {
        EXPECT_EQ(result.relativePath, results[0].relativePath);
    }
    EXPECT_EQ(m_store.data(results[0].relativePath), bytes);
    EXPECT_TRUE(tmpEntries().isEmpty());
}

} // namespace
} // namespace plim
