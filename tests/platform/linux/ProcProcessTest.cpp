/*
 * Checks how a process is read from its proc folder: the stat line parser alone, then a made-up
 * process in a temporary folder, then live processes in the real /proc. The made-up one gives
 * exact values to compare; the live ones show that the same reading works on what the kernel
 * writes.
 */
#include "platform/linux/ProcProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace plim {
namespace {

TEST(ProcProcessTest, StartTicksIsTheTwentySecondFieldWhateverTheCommandName)
{
    struct Case {
        const char* what;
        QByteArray line;
        std::optional<long long> ticks;
    };
    const QByteArray rest = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 4242 999 0\n";
    // The id, the name, the state and the numbers 1 to 18 fill fields 1 to 21, so 4242 is field
    // 22. The name has to end at the last ')': in "(a (b) c) d)" both the first ')' and the
    // balancing one come too early and would shift the count.
    const Case cases[] = {
        { "plain name", "123 (bash)" + rest, 4242 },
        { "spaces and parentheses in the name", "123 (a (b) c) d)" + rest, 4242 },
        { "too short", "123 (bash) S 1 2 3", std::nullopt },
        { "no name", "123 bash S", std::nullopt },
        { "not a number", "123 (x) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 soon 1", std::nullopt },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(ProcProcess::startTicks(test.line), test.ticks) << test.what;
    }
}

TEST(ProcProcessTest, ReadsAFakeProcessFromItsFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("77")));
    auto write = [&](const QString& name, const QByteArray& data) {
        QFile file(root.path() + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    write(QStringLiteral("stat"), "cpu 1 2 3\nbtime 1700000000\nprocesses 9\n");
    write(QStringLiteral("77/stat"),
        "77 (editor) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 " + QByteArray::number(qlonglong(ticksPerSecond) * 5)
            + " 1 2\n");
    write(QStringLiteral("77/comm"), "editor\n");
    // The length is given because the text holds NUL bytes; without it the array would end after
    // HOME=/h. The entries take 8 and 60 bytes with their NULs.
    write(QStringLiteral("77/environ"), QByteArray("HOME=/h\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/x.desktop\0", 68));
    ASSERT_TRUE(QFile::link(QStringLiteral("/usr/bin/editor"), root.path() + QStringLiteral("/77/exe")));

    const ProcProcess process(77, root.path());
    EXPECT_TRUE(process.exists());
    EXPECT_EQ(process.name(), QStringLiteral("editor"));
    EXPECT_EQ(process.executablePath(), QStringLiteral("/usr/bin/editor"));
    ASSERT_TRUE(process.launchDate());
    // The boot time of 1700000000 s plus 5 s worth of ticks, in milliseconds.
    EXPECT_EQ(process.launchDate()->millisecondsSince1970(), 1700000005000LL);
    EXPECT_EQ(process.environmentVariable("GIO_LAUNCHED_DESKTOP_FILE"),
        QByteArray("/usr/share/applications/x.desktop"));
    // The beginning of a variable's name is not enough to match it.
    EXPECT_FALSE(process.environmentVariable("GIO"));
    EXPECT_FALSE(process.environmentVariable("PATH"));

    const ProcProcess missing(78, root.path());
    EXPECT_FALSE(missing.exists());
    EXPECT_FALSE(missing.name());
    EXPECT_FALSE(missing.launchDate());
    EXPECT_FALSE(ProcProcess(0, root.path()).exists());
}

TEST(ProcProcessTest, ThisProcessIsFoundInTheRealProc)
{
    const ProcProcess self { ProcessId(getpid()) };
    EXPECT_TRUE(self.exists());
    EXPECT_TRUE(self.launchDate());
    EXPECT_TRUE(self.executablePath());
    // The first process, whoever runs this, exists; one that has ended and been reaped does not.
    EXPECT_TRUE(ProcProcess(ProcessId(1)).exists());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _exit(0);
    }
    // An ended child keeps its /proc entry until it is reaped, so the wait must come before the
    // check.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcProcess(ProcessId(child)).exists());
}

} // namespace
} // namespace plim
