// The program itself on a real X server: started the way a user starts it, it stays up, records
// what another program (xclip) copies into its history database, hands a second launch over to
// itself, and quits cleanly on SIGTERM. Runs inside the virtual desktop (scripts/vdesk).
#include "model/AppPaths.h"
#include "platform/sim/RecordingLog.h"
#include "storage/AppDatabase.h"
#include "storage/ClipRepository.h"
#include "support/TempDataRoot.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>

namespace plim {
namespace {

bool onVirtualDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb");
}

// Waits on the event loop (not the clock) until `done` holds or the deadline passes.
bool waitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// The program beside this test in the build tree.
QString programPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../src/plim"));
}

class StartupDesktopTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!onVirtualDesktop()) {
            GTEST_SKIP() << "needs the virtual desktop (run under scripts/vdesk)";
        }
        if (!QFileInfo(programPath()).isExecutable()) {
            GTEST_SKIP() << "the program is not built: " << programPath().toStdString();
        }
        // The user has agreed to keep a history.
        ASSERT_TRUE(QDir().mkpath(m_root.plimConfigDirectory()));
        QFile settings(m_root.plimConfigDirectory() + QStringLiteral("/app.plim.mac.json"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(R"({ "clipboard.historyConsent": { "type": "string", "value": "keep" } })");
    }

    void TearDown() override
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished(5000);
        }
    }

    QString socketPath() const
    {
        return m_root.runtimeDir() + QStringLiteral("/app.plim.mac.instance/activate");
    }

    // Starts the program and waits until it listens for later launches: it is up.
    void launch()
    {
        m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_program.start(programPath(), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [&] { return QFileInfo::exists(socketPath()) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the program ended at start";
    }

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

    std::vector<QString> recordedTexts()
    {
        std::vector<QString> texts;
        if (!QFileInfo::exists(m_root.plimDataRoot() + QStringLiteral("/plim.sqlite"))) {
            return texts;
        }
        try {
            const ClipRepository repository(AppDatabase::open(AppPaths(m_root.plimDataRoot()), m_log));
            for (const ClipSummary& clip : repository.summaries(std::nullopt, 50, 0)) {
                texts.push_back(clip.preview);
            }
        } catch (const std::exception&) {
            // Busy or not made yet: asked again on the next turn.
        }
        return texts;
    }

    test::TempDataRoot m_root;
    sim::RecordingLog m_log;
    QProcess m_program;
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
