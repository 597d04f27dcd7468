/*
 * Exercises atomic file replacement and folder creation on a real file system, inside a temporary
 * folder that each test gets for itself. The tests judge a call by what is left on disk: contents,
 * permission bits and the full folder listing, which also shows whether a temporary file stayed
 * behind. Failures are expected as AtomicFileError, whose step tells how far the operation got.
 * The umask belongs to the whole process, so tests that change it put the earlier value back after
 * the call.
 */
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace plim {
namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Hidden and System entries are included so that a leftover dot file or a dangling link shows
    // up too; without them a listing could look complete when it is not.
    QStringList entries() const
    {
        return QDir(m_dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // lstat describes a link itself and not what it points to. The mask 07777 drops the file type
    // and keeps the permission, setuid, setgid and sticky bits. A failed lstat gives 0, which
    // matches none of the modes expected here.
    static mode_t modeOf(const QString& file)
    {
        struct stat info { };
        if (::lstat(QFile::encodeName(file).constData(), &info) != 0) {
            return 0;
        }
        return info.st_mode & 07777;
    }

    // The placeholder keeps an unreadable file apart from an empty one, which matters where empty
    // contents are the expected result.
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    QTemporaryDir m_dir;
};

TEST_F(AtomicFileTest, ReplacesContentsWithExactlyTheModeAndLeavesNoTemporaryFile)
{
    // The inner block closes the old file, so its bytes are flushed before the replacement. They
    // are longer than the new ones, so overwriting in place without truncating would leave a
    // visible tail.
    const QString target = path(QStringLiteral("settings.json"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than the new ones");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    // With a umask of 0 nothing narrows the mode a file is created with, so a creation mode wider
    // than 0600 would show. The old file's 0644 likewise shows that its mode is not carried over.
    const mode_t previousMask = ::umask(0);

    writeFileAtomically(target, QByteArray("new"), 0600);

    ::umask(previousMask);
    EXPECT_EQ(read(target), QByteArray("new"));
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_EQ(entries(), QStringList { QStringLiteral("settings.json") });
}

TEST_F(AtomicFileTest, ModeIsExactEvenWhenTheUmaskWouldNarrowIt)
{
    const QString target = path(QStringLiteral("shared.txt"));
    // Under this umask a file merely created with 0644 would end up as 0644 & ~0077 = 0600, so the
    // mode has to be set explicitly to come out exact.
    const mode_t previousMask = ::umask(0077);
    writeFileAtomically(target, QByteArray(), 0644);
    ::umask(previousMask);
    EXPECT_EQ(modeOf(target), mode_t(0644));
    EXPECT_EQ(read(target), QByteArray());
}

TEST_F(AtomicFileTest, SymbolicLinkAtTheTargetIsReplacedNotFollowed)
{
    const QString elsewhere = path(QStringLiteral("elsewhere.txt"));
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("untouched");
    }
    const QString target = path(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(elsewhere, target));

    // A rename replaces the directory entry, so the link itself goes and the file it pointed to
    // keeps its bytes.
    writeFileAtomically(target, QByteArray("written"), 0600);

    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(read(target), QByteArray("written"));
    EXPECT_EQ(read(elsewhere), QByteArray("untouched"));
}

TEST_F(AtomicFileTest, FailureThrowsTypedErrorAndLeavesNothingBehind)
{
    // A folder in the way: the rename cannot replace it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("busy")));
    // A regular file cannot be renamed over a folder. The listing below then shows that the
    // temporary file was cleaned up as well.
    EXPECT_THROW(writeFileAtomically(path(QStringLiteral("busy")), QByteArray("x"), 0600), AtomicFileError);
    EXPECT_EQ(entries(), QStringList { QStringLiteral("busy") });

    // No folder at all.
    try {
        writeFileAtomically(path(QStringLiteral("missing/file.json")), QByteArray("x"), 0600);
        ADD_FAILURE() << "expected an AtomicFileError";
    } catch (const AtomicFileError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing"))) << error.what();
    }
    EXPECT_EQ(entries(), QStringList { QStringLiteral("busy") });
}

TEST_F(AtomicFileTest, ANamedTemporaryFileIsCreatedExclusivelyAndNeverThroughALink)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("staging")));
    const QString target = path(QStringLiteral("final.bin"));
    // The staging folder lies on the same file system as the target, which a rename requires.
    writeFileThroughTemporary(path(QStringLiteral("staging/1.tmp")), target, QByteArray("bytes"), 0600);
    EXPECT_EQ(read(target), QByteArray("bytes"));
    EXPECT_EQ(modeOf(target), mode_t(0600));
    EXPECT_TRUE(QDir(path(QStringLiteral("staging"))).isEmpty());

    // Something already at the temporary name, here a link planted to redirect the write.
    const QString elsewhere = path(QStringLiteral("elsewhere.txt"));
    // The link dangles, since elsewhere.txt does not exist. Opening through it would create that
    // file, whereas exclusive creation treats the link as an existing entry and fails with EEXIST.
    ASSERT_TRUE(QFile::link(elsewhere, path(QStringLiteral("staging/2.tmp"))));
    try {
        writeFileThroughTemporary(
            path(QStringLiteral("staging/2.tmp")), path(QStringLiteral("other.bin")), "x", 0600);
        ADD_FAILURE() << "expected an AtomicFileError";
    } catch (const AtomicFileError& error) {
        EXPECT_EQ(error.step(), AtomicFileError::Step::createTemporary);
        EXPECT_EQ(error.errorNumber(), EEXIST);
    }
    EXPECT_FALSE(QFile::exists(elsewhere));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("other.bin"))));

    // A failed rename takes the temporary file away with it.
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("busy/inside")));
    // The target is a folder with something in it. Failing at the rename step means the temporary
    // file had already been created, so its absence afterwards is the result of cleaning up.
    try {
        writeFileThroughTemporary(
            path(QStringLiteral("staging/3.tmp")), path(QStringLiteral("busy")), "x", 0600);
        ADD_FAILURE() << "expected an AtomicFileError";
    } catch (const AtomicFileError& error) {
        EXPECT_EQ(error.step(), AtomicFileError::Step::rename);
    }
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("staging/3.tmp"))));
}

TEST_F(AtomicFileTest, FoldersAreCreatedWithExactlyTheModeAndExistingOnesAreLeftAlone)
{
    const mode_t previousMask = ::umask(0);
    createFolders(path(QStringLiteral("a/b/c")), 0700);
    ::umask(previousMask);
    // The intermediate folders must have the requested mode too, not just the last one.
    for (const char* folder : { "a", "a/b", "a/b/c" }) {
        EXPECT_EQ(modeOf(path(QString::fromLatin1(folder))), mode_t(0700)) << folder;
    }
    // Widened by hand so that a second call passing through "a" would show if it reset the mode to
    // 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("a"))).constData(), 0755), 0);
    createFolders(path(QStringLiteral("a/d")), 0700);
    EXPECT_EQ(modeOf(path(QStringLiteral("a"))), mode_t(0755));

    QFile file(path(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    try {
        // A regular file stands where a parent folder is needed, so nothing can be created below
        // it.
        createFolders(path(QStringLiteral("file/sub")), 0700);
        ADD_FAILURE() << "expected an AtomicFileError";
    } catch (const AtomicFileError& error) {
        EXPECT_EQ(error.step(), AtomicFileError::Step::createFolder);
    }
}

// What is in place of a private folder that cannot be made one: a link (followed, it could close
// any folder of the user's) or a file.
TEST_F(AtomicFileTest, APrivateFolderIsNeverTakenThroughALinkOrAFile)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    // 0755 serves as a marker: had the call followed the link and tightened its target, the check
    // after the loop would find 0700.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("elsewhere"))).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("link"))));
    QFile file(path(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    for (const QString& name : { QStringLiteral("link"), QStringLiteral("file") }) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(createPrivateFolder(path(name)), AtomicFileError);
    }
    EXPECT_EQ(modeOf(path(QStringLiteral("elsewhere"))), mode_t(0755));
    // The missing parent is created along the way.
    createPrivateFolder(path(QStringLiteral("new/private")));
    EXPECT_EQ(modeOf(path(QStringLiteral("new/private"))), mode_t(0700));
}

} // namespace
} // namespace plim
