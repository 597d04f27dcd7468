/*
 * Checks the local file system against a real temporary folder, so modes, links and pipes are the
 * operating system's own. The tests act through the fixture's file system and then look at the
 * result through its entry kinds and contents, or through helpers that turn file modes and thrown
 * errors into plain numbers. Those numbers are compared with errno values, which makes the exact
 * error code part of what is checked.
 */
#include "comments/LocalCommentFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>

namespace plim {
namespace {

// The permission bits of the entry itself: lstat does not follow a link, and the mask drops the
// file type bits. An entry that cannot be looked at gives 0, which no expected mode here equals.
mode_t fileModeOf(const QString& path)
{
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Runs the operation and gives the code of the error it threw, or 0 when it returned normally.
// Exceptions of other types pass through and fail the test.
int errorCodeOf(const std::function<void()>& operation)
{
    try {
        operation();
    } catch (const CommentFileError& error) {
        return error.code();
    }
    return 0;
}

class LocalCommentFileSystemTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return temp.path() + u'/' + name; }

    // The test framework makes a new fixture for each test, so none sees another's files; the
    // folder is removed with the fixture.
    QTemporaryDir temp;
    LocalCommentFileSystem files;
};

TEST_F(LocalCommentFileSystemTest, FoldersArePrivateAndMadeOnce)
{
    files.makeFolders(path(QStringLiteral("a/b/c")));
    EXPECT_EQ(files.entryKind(path(QStringLiteral("a/b/c"))), FileEntryKind::folder);
    EXPECT_EQ(fileModeOf(path(QStringLiteral("a"))), 0700u);
    EXPECT_EQ(fileModeOf(path(QStringLiteral("a/b/c"))), 0700u);
    files.makeFolders(path(QStringLiteral("a/b/c"))); // already there: fine

    EXPECT_TRUE(files.makeFolderExclusively(path(QStringLiteral("a/d"))));
    EXPECT_EQ(fileModeOf(path(QStringLiteral("a/d"))), 0700u);
    EXPECT_FALSE(files.makeFolderExclusively(path(QStringLiteral("a/d"))));
    // The parent x does not exist: unlike makeFolders, the exclusive call does not make missing
    // parents.
    EXPECT_EQ(errorCodeOf([&] { files.makeFolderExclusively(path(QStringLiteral("x/y"))); }), ENOENT);

    files.writeFile(path(QStringLiteral("a/file")), "x");
    EXPECT_EQ(errorCodeOf([&] { files.makeFolders(path(QStringLiteral("a/file/sub"))); }), ENOTDIR);
    // Whatever holds the name counts as taken, a file too: the answer is false, not an error.
    EXPECT_FALSE(files.makeFolderExclusively(path(QStringLiteral("a/file"))));
    QStringList names = files.folderEntries(path(QStringLiteral("a")));
    // Sorted so that the check does not depend on the order in which the entries are listed.
    names.sort();
    EXPECT_EQ(names, (QStringList { QStringLiteral("b"), QStringLiteral("d"), QStringLiteral("file") }));
    EXPECT_EQ(errorCodeOf([&] { files.folderEntries(path(QStringLiteral("none"))); }), ENOENT);
}

TEST_F(LocalCommentFileSystemTest, FilesAndLinks)
{
    const QString file = path(QStringLiteral("file"));
    files.writeFile(file, "one");
    EXPECT_EQ(fileModeOf(file), 0600u);
    EXPECT_EQ(files.readFile(file), QByteArray("one"));
    EXPECT_EQ(errorCodeOf([&] { files.readFile(path(QStringLiteral("none"))); }), ENOENT);
    EXPECT_EQ(errorCodeOf([&] { files.readFile(temp.path()); }), EISDIR);

    // A link in a file's place is replaced, never written through.
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    files.writeFile(elsewhere, "keep");
    const QString link = path(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(elsewhere, link));
    EXPECT_EQ(files.entryKind(link), FileEntryKind::symbolicLink);
    EXPECT_EQ(errorCodeOf([&] { files.copyFile(link, path(QStringLiteral("copy"))); }), ELOOP);
    // The refused copy must not leave an empty or partial destination behind.
    EXPECT_EQ(files.entryKind(path(QStringLiteral("copy"))), FileEntryKind::none);
    // Writing to the link turns its name into a regular file, while the file it pointed at keeps
    // its bytes.
    files.writeFile(link, "new");
    EXPECT_EQ(files.entryKind(link), FileEntryKind::file);
    EXPECT_EQ(files.readFile(elsewhere), QByteArray("keep"));

    files.copyFile(file, path(QStringLiteral("copy")));
    EXPECT_EQ(files.readFile(path(QStringLiteral("copy"))), QByteArray("one"));
    EXPECT_EQ(fileModeOf(path(QStringLiteral("copy"))), 0600u);

    // A pipe in a file's place fails at once instead of blocking the reader.
    const QString pipe = path(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(files.entryKind(pipe), FileEntryKind::other);
    EXPECT_EQ(errorCodeOf([&] { files.readFile(pipe); }), EINVAL);

    EXPECT_EQ(errorCodeOf([&] { files.removeFile(temp.path()); }), EISDIR);
    files.removeFile(file);
    EXPECT_EQ(files.entryKind(file), FileEntryKind::none);
    EXPECT_EQ(errorCodeOf([&] { files.removeFile(file); }), ENOENT);
}

// A session's files are read whole on the main thread: one beyond the limit is refused unread.
// Pictures are copied whatever their size.
TEST_F(LocalCommentFileSystemTest, FilesBeyondTheLimitAreRefusedUnread)
{
    const struct {
        const char* what;
        qint64 size;
        int code;
    } cases[] = {
        { "at the limit", CommentFileSystem::largestReadableFile, 0 },
        { "one byte beyond", CommentFileSystem::largestReadableFile + 1, EFBIG },
    };
    // The second pass writes over both files of the first, so the copy also has to replace an
    // existing destination.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("comments.md"));
        files.writeFile(file, QByteArray(c.size, 'x'));
        // The inner size check runs only when the read returns. For the larger file the read
        // throws first, and EFBIG is what comes back.
        EXPECT_EQ(errorCodeOf([&] { EXPECT_EQ(files.readFile(file).size(), c.size); }), c.code);
        const QString copy = path(QStringLiteral("copy.png"));
        files.copyFile(file, copy);
        EXPECT_EQ(QFileInfo(copy).size(), c.size);
    }
}

TEST_F(LocalCommentFileSystemTest, TreesGoWithoutFollowingLinks)
{
    const QString outside = path(QStringLiteral("outside"));
    files.makeFolders(outside);
    files.writeFile(outside + QStringLiteral("/keep"), "keep");
    const QString tree = path(QStringLiteral("tree"));
    files.makeFolders(tree + QStringLiteral("/sub/deeper"));
    files.writeFile(tree + QStringLiteral("/sub/file"), "x");
    files.writeFile(tree + QStringLiteral("/.hidden"), "x");
    // The link inside the tree leads to a folder beside it; a removal that followed it would
    // delete the keep file checked below.
    ASSERT_TRUE(QFile::link(outside, tree + QStringLiteral("/link")));

    files.removeFolderTree(tree);
    EXPECT_EQ(files.entryKind(tree), FileEntryKind::none);
    EXPECT_EQ(files.readFile(outside + QStringLiteral("/keep")), QByteArray("keep"));
}

} // namespace
} // namespace plim
