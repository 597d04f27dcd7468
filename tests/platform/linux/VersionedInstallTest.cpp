#include "platform/linux/VersionedInstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plim {
namespace {

void writeProgram(const QString& path, const QByteArray& says)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho " + says + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// What the installed program says when started as the user starts it; empty when it cannot run.
QByteArray runInstalled(const VersionedInstall& install)
{
    QProcess process;
    process.start(install.launcher(), {});
    if (!process.waitForFinished(10000) || process.exitCode() != 0) {
        return {};
    }
    return process.readAllStandardOutput().trimmed();
}

// A per-user prefix holding version 1: as `cmake --install` put it (the program itself at
// bin/plim), or as an earlier update left it (versioned folders and links).
struct Prefix {
    enum class Layout { plain, versioned };

    explicit Prefix(Layout layout)
        : install(folder.path() + QStringLiteral("/.local"))
    {
        QDir().mkpath(install.prefix() + QStringLiteral("/bin"));
        ::chmod(QFile::encodeName(install.prefix()).constData(), 0755);
        ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
        if (layout == Layout::plain) {
            writeProgram(install.launcher(), "one");
            return;
        }
        const auto staging = install.makeStagingFolder();
        writeProgram(*staging + QStringLiteral("/bin/plim"), "one");
        EXPECT_EQ(install.install(*staging, QStringLiteral("1")), std::nullopt);
    }

    QString stageVersionTwo() const
    {
        const auto staging = install.makeStagingFolder();
        EXPECT_TRUE(staging);
        writeProgram(*staging + QStringLiteral("/bin/plim"), "two");
        return *staging;
    }

    QTemporaryDir folder;
    VersionedInstall install;
};

TEST(VersionedInstallTest, SwitchesToTheNewVersionAndStartsItThroughTheSameLauncher)
{
    for (const auto layout : { Prefix::Layout::plain, Prefix::Layout::versioned }) {
        Prefix prefix(layout);
        ASSERT_EQ(runInstalled(prefix.install), "one");
        EXPECT_EQ(prefix.install.install(prefix.stageVersionTwo(), QStringLiteral("2")), std::nullopt);
        EXPECT_EQ(runInstalled(prefix.install), "two");
        EXPECT_TRUE(QFileInfo(prefix.install.launcher()).isSymLink());
        EXPECT_TRUE(QFileInfo(prefix.install.currentFolder()).fileName().startsWith(QStringLiteral("2-")));
        struct stat status { };
        ASSERT_EQ(::stat(QFile::encodeName(prefix.install.currentFolder()).constData(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0755u);
    }
}

// The process installing is killed after each step in turn, as a power cut or a kill would stop
// it: the launcher always starts a whole version (the old one until the last switch), and the
// next attempt completes the update.
TEST(VersionedInstallTest, AnInstallKilledBetweenStepsLeavesAWorkingProgram)
{
    using Step = VersionedInstall::Step;
    struct Case {
        Prefix::Layout layout;
        Step killedAfter;
        QByteArray startsAfterKill;
    };
    const Case cases[] = {
        { Prefix::Layout::plain, Step::placed, "one" },
        { Prefix::Layout::plain, Step::switched, "one" },
        { Prefix::Layout::plain, Step::linked, "two" },
        { Prefix::Layout::versioned, Step::placed, "one" },
        { Prefix::Layout::versioned, Step::switched, "two" },
        { Prefix::Layout::versioned, Step::linked, "two" },
    };
    for (const Case& c : cases) {
        const auto name = (c.layout == Prefix::Layout::plain ? std::string("plain, step ") : std::string("versioned, step "))
            + std::to_string(int(c.killedAfter));
        Prefix prefix(c.layout);
        const QString staging = prefix.stageVersionTwo();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prefix.install.install(staging, QStringLiteral("2"), [&](Step step) {
                if (step == c.killedAfter) {
                    ::kill(::getpid(), SIGKILL);
                }
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << name;
        EXPECT_EQ(runInstalled(prefix.install), c.startsAfterKill) << name;

        // The user starts again, the update is fetched again and installs.
        prefix.install.removeLeftovers();
        EXPECT_EQ(prefix.install.install(prefix.stageVersionTwo(), QStringLiteral("2")), std::nullopt) << name;
        EXPECT_EQ(runInstalled(prefix.install), "two") << name;
    }
}

// The version folders under the prefix, by the version each one holds ("1", "2"); hidden
// entries (staging folders, folders set aside) listed apart.
struct Folders {
    QStringList versions;
    QStringList hidden;
};

Folders foldersOf(const VersionedInstall& install)
{
    const QDir versions(install.prefix() + QStringLiteral("/lib/plim/versions"));
    Folders folders;
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        folders.versions << name.section(u'-', 0, 0);
    }
    for (const QString& name : versions.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(u'.')) {
            folders.hidden << name;
        }
    }
    return folders;
}

// The program inside the version folder that holds `version`.
QString programOfVersion(const VersionedInstall& install, const QString& version)
{
    const QDir versions(install.prefix() + QStringLiteral("/lib/plim/versions"));
    for (const QString& name : versions.entryList({ version + QStringLiteral("-*") }, QDir::Dirs)) {
        return versions.filePath(name) + QStringLiteral("/bin/plim");
    }
    return {};
}

// Version 3 installs while a program of the prefix runs: only the new version and the one the
// running program came from stay.
TEST(VersionedInstallTest, RemovesOlderVersionsButTheRunningOne)
{
    struct Case {
        std::string name;
        Prefix::Layout layout;
        // Which program runs while 3 installs: a version's own, the launcher link (which
        // resolves to version 2), or none in a version folder (the plain install's file).
        QString running;
        QStringList kept;
    };
    const Case cases[] = {
        { "running_version_one", Prefix::Layout::versioned, QStringLiteral("1"), { QStringLiteral("1"), QStringLiteral("3") } },
        { "running_version_two", Prefix::Layout::versioned, QStringLiteral("2"), { QStringLiteral("2"), QStringLiteral("3") } },
        { "started_through_the_launcher", Prefix::Layout::versioned, QStringLiteral("launcher"),
            { QStringLiteral("2"), QStringLiteral("3") } },
        { "plain_install", Prefix::Layout::plain, QString(), { QStringLiteral("3") } },
    };
    for (const Case& c : cases) {
        Prefix prefix(c.layout);
        // Version 2 installed while version 1 ran: both stay.
        const VersionedInstall whileOneRan(prefix.install.prefix(), programOfVersion(prefix.install, QStringLiteral("1")));
        ASSERT_EQ(whileOneRan.install(prefix.stageVersionTwo(), QStringLiteral("2")), std::nullopt) << c.name;
        if (c.layout == Prefix::Layout::versioned) {
            ASSERT_EQ(foldersOf(prefix.install).versions, (QStringList { QStringLiteral("1"), QStringLiteral("2") }))
                << c.name;
        }
        QString runningProgram = prefix.install.launcher();
        if (c.running != QStringLiteral("launcher") && !c.running.isEmpty()) {
            runningProgram = programOfVersion(prefix.install, c.running);
            ASSERT_FALSE(runningProgram.isEmpty()) << c.name;
        }
        // The plain layout's running program is the file `cmake --install` put at bin/plim,
        // which the first update replaced by the link: it lies in no version folder.
        const VersionedInstall running(prefix.install.prefix(),
            c.layout == Prefix::Layout::plain ? prefix.folder.path() + QStringLiteral("/gone/bin/plim") : runningProgram);

        const auto staging = running.makeStagingFolder();
        ASSERT_TRUE(staging) << c.name;
        writeProgram(*staging + QStringLiteral("/bin/plim"), "three");
        EXPECT_EQ(running.install(*staging, QStringLiteral("3")), std::nullopt) << c.name;

        EXPECT_EQ(runInstalled(running), "three") << c.name;
        EXPECT_EQ(foldersOf(running).versions, c.kept) << c.name;
        EXPECT_TRUE(foldersOf(running).hidden.isEmpty()) << c.name;
        if (c.running == QStringLiteral("1") || c.running == QStringLiteral("2")) {
            EXPECT_TRUE(QFileInfo(runningProgram).isExecutable()) << c.name << ": the running program lost its file";
        }
    }
}

// The removal of an older version is killed after the folder was set aside: the new version
// starts, the running one's folder is whole, and the next start clears what was left.
TEST(VersionedInstallTest, ARemovalKilledHalfwayLeavesOnlyAHiddenLeftover)
{
    Prefix prefix(Prefix::Layout::versioned);
    ASSERT_EQ(prefix.install.install(prefix.stageVersionTwo(), QStringLiteral("2")), std::nullopt);
    const QString runningProgram = programOfVersion(prefix.install, QStringLiteral("2"));
    const VersionedInstall running(prefix.install.prefix(), runningProgram);
    const auto staging = running.makeStagingFolder();
    ASSERT_TRUE(staging);
    writeProgram(*staging + QStringLiteral("/bin/plim"), "three");
    // Version 1 is already gone by the time version 2 installed; put an older one back.
    const auto older = running.makeStagingFolder();
    ASSERT_TRUE(older);
    writeProgram(*older + QStringLiteral("/bin/plim"), "zero");
    ASSERT_TRUE(QDir().rename(*older, QFileInfo(*older).path() + QStringLiteral("/0-old")));

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        running.install(*staging, QStringLiteral("3"), [](VersionedInstall::Step step) {
            if (step == VersionedInstall::Step::setAside) {
                ::kill(::getpid(), SIGKILL);
            }
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the removal was not reached";

    EXPECT_EQ(runInstalled(running), "three");
    EXPECT_EQ(foldersOf(running).versions, (QStringList { QStringLiteral("2"), QStringLiteral("3") }));
    EXPECT_EQ(foldersOf(running).hidden.size(), 1);
    EXPECT_TRUE(QFileInfo(runningProgram).isExecutable());

    running.removeLeftovers();
    EXPECT_TRUE(foldersOf(running).hidden.isEmpty());
    EXPECT_EQ(foldersOf(running).versions, (QStringList { QStringLiteral("2"), QStringLiteral("3") }));
    EXPECT_EQ(runInstalled(running), "three");
}

TEST(VersionedInstallTest, RefusesAStagedTreeWithoutAProgram)
{
    Prefix prefix(Prefix::Layout::plain);
    const auto staging = prefix.install.makeStagingFolder();
    ASSERT_TRUE(staging);
    const auto refusal = prefix.install.install(*staging, QStringLiteral("2"));
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("no program")));
    EXPECT_EQ(runInstalled(prefix.install), "one");
}

TEST(VersionedInstallTest, FindsTheInstallOnlyForAProgramInTheUsersOwnPrefix)
{
    QTemporaryDir home;
    ::chmod(QFile::encodeName(home.path()).constData(), 0755);
    const QString prefix = home.path() + QStringLiteral("/.local");
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    QDir().mkpath(prefix + QStringLiteral("/lib/plim/versions/2/bin"));
    QDir().mkpath(home.path() + QStringLiteral("/open/bin"));
    ::chmod(QFile::encodeName(prefix).constData(), 0755);
    ::chmod(QFile::encodeName(prefix + QStringLiteral("/bin")).constData(), 0755);
    ::chmod(QFile::encodeName(home.path() + QStringLiteral("/open")).constData(), 0777);
    ::chmod(QFile::encodeName(home.path() + QStringLiteral("/open/bin")).constData(), 0755);

    struct Case {
        QString program;
        std::optional<QString> prefix;
    };
    const Case cases[] = {
        { prefix + QStringLiteral("/bin/plim"), prefix },
        { prefix + QStringLiteral("/lib/plim/versions/2/bin/plim"), prefix },
        { home.path() + QStringLiteral("/build/src/plim"), std::nullopt },
        { QStringLiteral("/usr/bin/plim"), std::nullopt },
        { prefix + QStringLiteral("/bin/other"), std::nullopt },
        { home.path() + QStringLiteral("/open/bin/plim"), std::nullopt },
    };
    for (const Case& c : cases) {
        const auto install = VersionedInstall::forProgram(c.program, home.path());
        EXPECT_EQ(install ? std::optional(install->prefix()) : std::nullopt, c.prefix) << c.program.toStdString();
    }
}

} // namespace
} // namespace plim
