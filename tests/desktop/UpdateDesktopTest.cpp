// The real program installed into a home folder of the test's own updates itself from a signed
// feed served on this machine: it finds the update, shows the update-ready dialog, installs on
// "Update & restart" and starts again as the new version; a tampered feed changes nothing.
//
// The installed program is the project's own main, built with the test's feed address, the test
// key and a version (older or newer) of the test's choosing: exactly the build settings a release
// is made with. The archive and its signed feed come from scripts/package.
#include "PlimProgramFixture.h"
#include "UpdatePortLock.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTcpSocket>

#include <csignal>
#include <optional>

namespace plim::test {
namespace {

const QString port = QString::number(PLIM_UPDATE_TEST_PORT);

class UpdateDesktopTest : public PlimProgramFixture {
protected:
    UpdateDesktopTest()
        : PlimProgramFixture(WindowManager::openbox)
    {
    }

    void SetUp() override
    {
        PlimProgramFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        for (const char* tool : { "python3", "minisign", "tar" }) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
                GTEST_SKIP() << tool << " is missing";
            }
        }
        m_portLock.emplace();
        if (serverAnswers()) {
            GTEST_SKIP() << "port " << port.toStdString() << " is taken; the test build's feed uses it";
        }
        m_home = m_root.root() + QStringLiteral("/home");
        m_served = m_root.root() + QStringLiteral("/served");
        ASSERT_TRUE(QDir().mkpath(m_home) && QDir().mkpath(m_served));
        ASSERT_TRUE(installInto(m_home + QStringLiteral("/.local"), QStringLiteral(PLIM_UPDATE_OLD_PROGRAM)));
        const QString stage = m_root.root() + QStringLiteral("/stage");
        ASSERT_TRUE(installInto(stage, QStringLiteral(PLIM_UPDATE_NEW_PROGRAM)));
        // Packing the program takes a while on a busy machine: as long as an install may.
        QProcess package;
        package.start(QStringLiteral(PLIM_SOURCE_DIR "/scripts/package"),
            { QStringLiteral("--stage"), stage, QStringLiteral("--secret-key"),
                QStringLiteral(PLIM_SOURCE_DIR "/tests/platform/linux/data/update-test.key"), QStringLiteral("--base-url"),
                QStringLiteral("http://127.0.0.1:") + port + QStringLiteral("/"), QStringLiteral("--notes"),
                QStringLiteral("https://example.org/plim/notes"), QStringLiteral("--out"), m_served });
        ASSERT_TRUE(package.waitForFinished(120000) && package.exitStatus() == QProcess::NormalExit
            && package.exitCode() == 0)
            << package.readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo::exists(m_served + QStringLiteral("/feed.json.minisig")));
    }

    void TearDown() override
    {
        if (m_relaunched > 0) {
            ::kill(m_relaunched, SIGTERM);
        }
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        PlimProgramFixture::TearDown();
    }

    // `cmake --install` of this build under `prefix`, with `program` as its plim.
    bool installInto(const QString& prefix, const QString& program)
    {
        QProcess install;
        install.start(QStringLiteral("cmake"), { QStringLiteral("--install"), QStringLiteral(PLIM_BUILD_DIR),
                                                   QStringLiteral("--prefix"), prefix });
        if (!install.waitForFinished(120000) || install.exitCode() != 0) {
            return false;
        }
        const QString installed = prefix + QStringLiteral("/bin/plim");
        QFile::remove(installed);
        if (!QFile::copy(program, installed)) {
            return false;
        }
        // Debug symbols would make the archive large and the test slow; they play no part here.
        QProcess::execute(QStringLiteral("strip"), { installed });
        return QFile::setPermissions(installed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    static bool serverAnswers()
    {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(PLIM_UPDATE_TEST_PORT));
        return socket.waitForConnected(500);
    }

    void serve()
    {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("python3"), { QStringLiteral("-m"), QStringLiteral("http.server"), port,
                                                      QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                                                      QStringLiteral("--directory"), m_served });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        ASSERT_TRUE(waitFor([] { return serverAnswers(); }));
    }

    QString launcher() const { return m_home + QStringLiteral("/.local/bin/plim"); }

    // The installed program started as the user starts it, from the test's home folder.
    void launchInstalled()
    {
        const QString tools = m_root.root() + QStringLiteral("/bin");
        ASSERT_TRUE(QDir().mkpath(tools));
        QFile opener(tools + QStringLiteral("/xdg-open"));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/opened\"\n");
        opener.close();
        ASSERT_TRUE(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("PATH"), tools + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        m_program.setProcessEnvironment(environment);
        m_program.start(launcher(), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(waitFor(
            [&] { return QFileInfo::exists(socketPath()) || m_program.state() == QProcess::NotRunning; }));
        ASSERT_EQ(m_program.state(), QProcess::Running) << "the installed program ended at start";
    }

    pid_t relaunchedProcess() const { return test::processInstalledUnder(m_home); }

    std::optional<desktop::UpdatePortLock> m_portLock;
    QString m_home;
    QString m_served;
    QProcess m_server;
    pid_t m_relaunched = 0;
};

TEST_F(UpdateDesktopTest, FindsTheSignedUpdateAndRestartsAsTheNewVersion)
{
    serve();
    const QString oldVersion = QStringLiteral("Plim " PLIM_UPDATE_OLD_VERSION);
    const QString newVersion = QStringLiteral("Plim " PLIM_UPDATE_NEW_VERSION);
    ASSERT_EQ(versionOf(launcher()), oldVersion);
    launchInstalled();

    // The dialog comes up, readable on the accessibility bus, and Return chooses its default.
    ASSERT_TRUE(waitFor([&] { return shownWindowWith(QStringLiteral("Update & restart")).has_value(); }, 120000))
        << programErrors().toStdString();
    EXPECT_TRUE(shownWindowWith(QStringLiteral("Plim " PLIM_UPDATE_NEW_VERSION)).has_value());
    // One window only: a second match's activation would fail.
    ASSERT_TRUE(xdotool({ QStringLiteral("search"), QStringLiteral("--limit"), QStringLiteral("1"),
        QStringLiteral("--name"), QStringLiteral("Update Available"), QStringLiteral("windowactivate"),
        QStringLiteral("--sync") }));
    // Typed into the focused window, both halves through the keyboard: a key aimed at a window
    // sends its release as an event to that window once the focus has moved, and the desktop
    // then counts the key as still held.
    ASSERT_TRUE(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));

    ASSERT_TRUE(waitFor([&] { return m_program.state() == QProcess::NotRunning; }, 30000))
        << "the program did not quit to restart";
    ASSERT_TRUE(waitFor([&] { return (m_relaunched = relaunchedProcess()) > 0; }, 30000))
        << "the new version did not start";
    // It logs to the standard error it took over from the first process: the pipe to this test,
    // which nobody reads since that process ended.
    EXPECT_FALSE(waitFor([&] { return !processRunning(m_relaunched); }, 3000)) << "the new version did not stay up";
    const QString relaunchedProgram = QFileInfo(QStringLiteral("/proc/%1/exe").arg(m_relaunched)).symLinkTarget();
    EXPECT_EQ(versionOf(launcher()), newVersion);
    EXPECT_EQ(versionOf(relaunchedProgram), newVersion) << relaunchedProgram.toStdString();
    EXPECT_TRUE(processRunning(m_relaunched)) << "the new version did not stay up";
}

TEST_F(UpdateDesktopTest, RefusesATamperedFeedAndChangesNothing)
{
    QFile feed(m_served + QStringLiteral("/feed.json"));
    ASSERT_TRUE(feed.open(QIODevice::ReadWrite));
    QByteArray text = feed.readAll();
    // Someone points the signed feed at another archive of the same size.
    text.replace("\"archive\": \"http://127.0.0.1", "\"archive\": \"http://localhost");
    ASSERT_TRUE(feed.resize(0));
    feed.write(text);
    feed.close();
    serve();
    launchInstalled();

    ASSERT_TRUE(waitFor([&] { return programErrors().contains("The update feed was refused"); }, 60000))
        << programErrors().toStdString();
    EXPECT_TRUE(programErrors().contains("signature does not match"));
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_FALSE(shownWindowWith(QStringLiteral("Update & restart")).has_value());
    EXPECT_EQ(versionOf(launcher()), QStringLiteral("Plim " PLIM_UPDATE_OLD_VERSION));
    EXPECT_FALSE(QFileInfo(launcher()).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(m_home + QStringLiteral("/.local/lib/plim/current")));
}

} // namespace
} // namespace plim::test
