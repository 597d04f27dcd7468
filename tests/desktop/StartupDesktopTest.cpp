// The program itself on a real X server: started the way a user starts it, it stays up, records
// what another program (xclip) copies into its history database, hands a second launch over to
// itself, and quits cleanly on SIGTERM. Runs inside the virtual desktop (scripts/vdesk).
#include "PlimProgramFixture.h"

#include <algorithm>
#include <csignal>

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

    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
    // What was recorded is still there after the quit.
    const std::vector<QString> texts = recordedTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), copied), texts.end());

    // The lock went with the program: the next launch is the program again.
    launch();
    ::kill(pid_t(m_program.processId()), SIGTERM);
    EXPECT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }));
}

} // namespace
} // namespace plim
