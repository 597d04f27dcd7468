/*
 * Checks what acquiring the launch lock yields for the states a folder can be in. The tests that
 * touch the disk each use a temporary folder of their own, so no run meets another's lock file.
 * One follows a lock through holding, moving and release; the table test first puts something at
 * the path lockPath gives and then calls acquire, so it works only while both agree on that path.
 */
#include "app/launch/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace plim {
namespace {

const QString lockBundleID = QStringLiteral("app.plim.Plim");

TEST(InstanceLockTest, LockFileIsNamedAfterTheBundleIdentifier)
{
    EXPECT_EQ(InstanceLock::lockPath(QStringLiteral("/run/user/1000"), lockBundleID),
        QStringLiteral("/run/user/1000/app.plim.Plim.instance.lock"));
}

TEST(InstanceLockTest, OnlyOneHolderAtATimeAndTheLockDiesWithItsHolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The locks live in an inner block so that they are destroyed before the checks after it,
        // while the folder still exists.
        InstanceLock first = InstanceLock::acquire(dir.path(), lockBundleID);
        ASSERT_EQ(first.outcome(), InstanceLock::Outcome::acquired);

        // flock belongs to the open file, so a second open in this process plays a second launch.
        const InstanceLock second = InstanceLock::acquire(dir.path(), lockBundleID);
        EXPECT_EQ(second.outcome(), InstanceLock::Outcome::heldElsewhere);

        // A lock moved to its keeper stays held.
        InstanceLock kept = std::move(first);
        // The move must hand over the open file without closing it. If this further attempt came
        // back acquired, the lock was dropped on the way.
        EXPECT_EQ(
            InstanceLock::acquire(dir.path(), lockBundleID).outcome(), InstanceLock::Outcome::heldElsewhere);
    }
    // The file is still there after its holder went, as after a crash: it does not block.
    EXPECT_TRUE(QFileInfo::exists(InstanceLock::lockPath(dir.path(), lockBundleID)));
    EXPECT_EQ(InstanceLock::acquire(dir.path(), lockBundleID).outcome(), InstanceLock::Outcome::acquired);
}

TEST(InstanceLockTest, TheFileIsPrivateAndStaysEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const InstanceLock lock = InstanceLock::acquire(dir.path(), lockBundleID);
    ASSERT_TRUE(lock.isHeld());
    struct stat info { };
    // encodeName turns the path into the bytes the file system uses, which stat needs.
    ASSERT_EQ(::stat(QFile::encodeName(lock.path()).constData(), &info), 0);
    // st_mode also carries the file type, so the mask keeps the permission bits alone: 0100600 &
    // 0777 is 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
}

// What may lie at the lock path before a launch, and what the launch makes of it.
struct PathCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    std::string name;
    std::function<void(const QString& directory, const QString& lockPath)> prepare;
    InstanceLock::Outcome expected;
};

class InstanceLockPathTest : public testing::TestWithParam<PathCase> { };

TEST_P(InstanceLockPathTest, OnlyARegularFileOfOursIsLocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = InstanceLock::lockPath(dir.path(), lockBundleID);
    GetParam().prepare(dir.path(), path);
    const InstanceLock lock = InstanceLock::acquire(dir.path(), lockBundleID);
    EXPECT_EQ(lock.outcome(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Paths, InstanceLockPathTest,
    testing::Values(
        PathCase { "nothing", [](const QString&, const QString&) {}, InstanceLock::Outcome::acquired },
        PathCase { "leftover_file",
            [](const QString&, const QString& path) {
                // Opening for writing creates the file and the destructor closes it, leaving an
                // empty file that nobody has locked.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            },
            InstanceLock::Outcome::acquired },
        PathCase { "link_to_a_file_of_ours",
            [](const QString& directory, const QString& path) {
                // The target is a plain file of the same user, so the link itself is what must
                // lead to the refusal.
                const QString target = directory + QStringLiteral("/elsewhere");
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.close();
                ASSERT_TRUE(QFile::link(target, path));
            },
            InstanceLock::Outcome::cannotOpen },
        PathCase { "dangling_link",
            [](const QString& directory, const QString& path) {
                ASSERT_TRUE(QFile::link(directory + QStringLiteral("/missing"), path));
            },
            InstanceLock::Outcome::cannotOpen },
        PathCase { "folder", [](const QString&, const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); },
            InstanceLock::Outcome::cannotOpen },
        PathCase { "fifo",
            [](const QString&, const QString& path) {
                // A plain open of a fifo for reading or writing waits for the other end, so
                // acquire must answer here without hanging the launch.
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            },
            InstanceLock::Outcome::cannotOpen }),
    [](const testing::TestParamInfo<PathCase>& info) { return info.param.name; });

TEST(InstanceLockTest, AMissingFolderMeansNoStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // acquire does not create the folder, and the failure is told apart from a lock that another
    // launch holds.
    const InstanceLock lock = InstanceLock::acquire(dir.path() + QStringLiteral("/absent"), lockBundleID);
    EXPECT_EQ(lock.outcome(), InstanceLock::Outcome::cannotOpen);
}

} // namespace
} // namespace plim
