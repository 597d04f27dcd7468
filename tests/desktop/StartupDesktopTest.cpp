// The program itself on a real X server: started the way a user starts it, it stays up, records
// what another program (xclip) copies into its history database, hands a second launch over to
// itself, and quits cleanly on SIGTERM, also when nobody reads its log any more. Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

#include <algorithm>
#include <csignal>

#include <unistd.h>

namespace plim {
namespace {

using test::waitFor;

class StartupDesktopTest : public test::PlimProgramFixture {
protected:
    void copyWithXclip(const QByteArray& text)
    {
        QProcess xclip;
        xclip.start(QStringLiteral("xclip"),
            { QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i") });
        ASSERT_TRUE(xclip.waitForStarted(5000)) << "xclip is missing";
        xclip.write(text);
        xclip.closeWriteChannel();
        ASSERT_TRUE(waitFor([&] { return xclip.state() == QProcess::NotRunning; }));
    }
};

TEST_F(StartupDesktopTest, RecordsCopiesHandsOverAndQuitsOnSigterm)
{
    launch();

    const QString copied = QStringLiteral("copied on the virtual desktop");
    copyWithXclip(copied.toUtf8());
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QString> texts = recordedTexts();
        return std::find(texts.begin(), texts.end(), copied) != texts.end();
    })) << "the copy never reached the history";
    EXPECT_EQ(m_program.state(), QProcess::Running);

    // A second launch hands over and ends at once; the first goes on.
    QProcess second;
    second.start(programPath(), {});
    ASSERT_TRUE(second.waitForStarted(5000));
    ASSERT_TRUE(waitFor([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(m_program.state(), QProcess::Running);

    ASSERT_TRUE(test::askToStop(m_program));
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    // What was recorded is still there after the quit.
    const std::vector<QString> texts = recordedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), copied), texts.end());

    // The lock went with the program: the next launch is the program again.
    launch();
    ASSERT_TRUE(test::askToStop(m_program));
    EXPECT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }));
}

// A user of an earlier version has settings under the former application id: the first start
// takes them over whole (here the choice to keep a history, so a copy is recorded) and the file
// stands under the present id's name from then on.
TEST_F(StartupDesktopTest, TheFormerIdsSettingsAreTakenOverAtTheFirstStart)
{
    const QString folder = m_root.plimConfigDirectory();
    const QString present = folder + QStringLiteral("/app.plim.Plim.json");
    const QString former = folder + QStringLiteral("/app.plim.mac.json");
    QFile settings(present);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray contents = settings.readAll();
    settings.close();
    ASSERT_TRUE(QFile::rename(present, former));

    launch();
    const QString copied = QStringLiteral("kept under the former id");
    copyWithXclip(copied.toUtf8());
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QString> texts = recordedTexts();
        return std::find(texts.begin(), texts.end(), copied) != texts.end();
    })) << "the settings were lost: the copy was not kept";
    EXPECT_FALSE(QFile::exists(former));
    QFile moved(present);
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(moved.readAll().contains("onboarding.completed"));
    EXPECT_TRUE(programErrors().contains("moved the settings from")) << programErrors().toStdString();
}

// Its log goes to standard error. Whoever started it may stop reading there while it runs (a
// relaunch after an update takes over the pipe of the process before it, whose reader went with
// that process): the program starts, works and quits as ever, its lines lost.
TEST_F(StartupDesktopTest, GoesOnWhenNobodyReadsItsLog)
{
    // Standard error is a pipe whose reading end is already closed.
    m_program.setChildProcessModifier([] {
        int ends[2];
        if (::pipe(ends) == 0) {
            ::close(ends[0]);
            ::dup2(ends[1], STDERR_FILENO);
            ::close(ends[1]);
        }
    });
    // Qt then tells of each plugin it loads, before the program has done anything of its own.
    QProcessEnvironment talkative;
    talkative.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    ASSERT_NO_FATAL_FAILURE(launch(talkative));

    // What it logs from here on is lost as well, while it records, answers a later launch and quits.
    const QString copied = QStringLiteral("copied while the log has no reader");
    copyWithXclip(copied.toUtf8());
    EXPECT_TRUE(waitFor([&] {
        const std::vector<QString> texts = recordedTexts();
        return std::find(texts.begin(), texts.end(), copied) != texts.end();
    })) << "the copy never reached the history";
    EXPECT_TRUE(startAgain({}));
    // Its id is asked for only while it runs: a kill of id 0 would end this test's own group.
    ASSERT_EQ(m_program.state(), QProcess::Running);

    ASSERT_TRUE(test::askToStop(m_program));
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
}

} // namespace
} // namespace plim
