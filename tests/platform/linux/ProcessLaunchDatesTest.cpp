/*
 * Checks that a launch date is kept for as long as its process lives and is read anew once the id
 * has passed on. Two sources are played against each other: a real sleep process decides whether
 * the id is still alive, while a made-up proc folder decides which date a fresh reading gives.
 * Changing one without the other shows which of them an answer came from.
 */
#include "platform/linux/ProcessLaunchDates.h"
#include "platform/linux/ProcProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace plim {
namespace {

// A folder standing for /proc, describing the process of one real id: the dates follow the real
// process of that id, and read what the folder says of it.
class FakeProc {
public:
    // EXPECT and not ASSERT, since ASSERT returns from the function and a constructor cannot do
    // that.
    FakeProc()
    {
        EXPECT_TRUE(m_root.isValid());
        write(QStringLiteral("stat"), "cpu 1 2 3\nbtime 1700000000\nprocesses 9\n");
    }

    QString path() const { return m_root.path(); }

    // The process now holding `pid` started `seconds` after boot.
    void describe(ProcessId pid, long long seconds)
    {
        const QString folder = QString::number(pid);
        ASSERT_TRUE(QDir(m_root.path()).mkpath(folder));
        const long ticksPerSecond = sysconf(_SC_CLK_TCK);
        // At 100 ticks per second, 5 seconds are written as 500. A second call for the same id
        // replaces the file, as opening it for writing truncates it.
        write(folder + QStringLiteral("/stat"),
            QByteArray::number(pid) + " (sleep) S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 "
                + QByteArray::number(seconds * ticksPerSecond) + " 1 2\n");
    }

    void remove(ProcessId pid) { ASSERT_TRUE(QDir(m_root.path() + u'/' + QString::number(pid)).removeRecursively()); }

private:
    void write(const QString& name, const QByteArray& data)
    {
        QFile file(m_root.path() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QTemporaryDir m_root;
};

std::optional<long long> secondsAfterBoot(const std::optional<Date>& date)
{
    if (!date) {
        return std::nullopt;
    }
    // The number taken off must stay equal to the btime that FakeProc writes: 1700000005000 ms
    // gives 5.
    return date->millisecondsSince1970() / 1000 - 1700000000LL;
}

class ProcessLaunchDatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_process.start(QStringLiteral("sleep"), { QStringLiteral("60") });
        // The process id is 0 until the process has started, so this wait comes before it is read.
        ASSERT_TRUE(m_process.waitForStarted(5000));
        m_pid = ProcessId(m_process.processId());
    }
    void TearDown() override { endProcess(); }

    // Called by tests and again by TearDown, where the state check makes the second call do
    // nothing. Waiting after the kill reaps the child, so the id no longer belongs to a process.
    void endProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess m_process;
    ProcessId m_pid = 0;
};

TEST_F(ProcessLaunchDatesTest, KeepsTheDateWhileItsProcessLives)
{
    FakeProc proc;
    proc.describe(m_pid, 5);
    ProcessLaunchDates dates(proc.path());
    EXPECT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 5);
    // Read once: what /proc says later is not asked while the process runs.
    proc.describe(m_pid, 9);
    EXPECT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 5);
    proc.remove(m_pid);
    EXPECT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 5);
}

TEST_F(ProcessLaunchDatesTest, AnIdTakenOverByALaterProcessGetsThatProcesssDate)
{
    FakeProc proc;
    proc.describe(m_pid, 5);
    ProcessLaunchDates dates(proc.path());
    ASSERT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 5);

    // The real process has to end first: while it runs, the kept 5 would be the answer, whatever
    // the folder says.
    endProcess();
    proc.describe(m_pid, 9);
    EXPECT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 9);
}

TEST_F(ProcessLaunchDatesTest, AnEndedProcessWithNoSuccessorHasNoDate)
{
    FakeProc proc;
    proc.describe(m_pid, 5);
    ProcessLaunchDates dates(proc.path());
    ASSERT_EQ(secondsAfterBoot(dates.launchDate(m_pid)), 5);

    endProcess();
    proc.remove(m_pid);
    EXPECT_EQ(dates.launchDate(m_pid), std::nullopt);
}

TEST(ProcessLaunchDatesRealTest, ThisProcessHasTheDateProcTells)
{
    ProcessLaunchDates dates;
    const auto pid = ProcessId(getpid());
    // Without this, two missing dates would pass as equal below.
    ASSERT_TRUE(dates.launchDate(pid));
    EXPECT_EQ(dates.launchDate(pid), ProcProcess(pid).launchDate());
    EXPECT_EQ(dates.launchDate(0), std::nullopt);
}

} // namespace
} // namespace plim
