/*
 * Runs the updater against a feed, a signature and an archive served over HTTP on this machine,
 * with a simulated clock and scheduler. The fixture lays out a small per-user install whose
 * program only prints a word, and starts the updater with hooks that record instead of acting. A
 * test publishes an update, turns the event loop until the check ends, then reads what the
 * delegate and hooks recorded and, where an install exists, runs its program to see which version
 * is in place. publish() has to come before the check, since the server answers from what it holds
 * at that moment.
 */
#include "platform/linux/LinuxUpdater.h"

#include "MinisignTestSigner.h"
#include "platform/Defaults.h"
#include "platform/sim/MemoryDefaultsStore.h"
#include "platform/sim/RecordingLog.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

namespace plim {
namespace {

// A web server on this machine that answers each path with the bytes the test gives it and
// notes what was asked for.
class LoopbackServer {
public:
    LoopbackServer()
    {
        // Port 0 lets the system choose a free port, so tests running side by side do not collide.
        // url() reads the chosen one back.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The request line has the form GET /feed.json HTTP/1.1, so splitting at
                    // spaces leaves the path at index 1. The whole request is taken to arrive in
                    // one read.
                    const QByteArray path = request.split(' ').value(1);
                    requested << QString::fromLatin1(path);
                    // A path with no entry gives an empty body, still with status 200. It is noted
                    // in requested all the same, which lets a test prove that a path was never
                    // asked for.
                    const QByteArray body = files.value(QString::fromLatin1(path));
                    socket->write("HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                    socket->write(body);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url(const QString& path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    QMap<QString, QByteArray> files;
    QStringList requested;

private:
    QTcpServer m_server;
};

class Delegate final : public UpdaterDelegate {
public:
    void updateWillInstallOnQuit(const UpdateItem& item, UpdateInstallNow installNow) override
    {
        ready = item;
        // The callback is kept and not called, so that a test can check the old program first and
        // then choose which version to ask for.
        install = std::move(installNow);
    }
    void updateCycleAborted(const QString& reason) override { aborted = reason; }

    std::optional<UpdateItem> ready;
    UpdateInstallNow install;
    std::optional<QString> aborted;
};

QByteArray archiveOfProgramSaying(const QByteArray& says)
{
    QTemporaryDir tree;
    QDir().mkpath(tree.filePath(QStringLiteral("bin")));
    QFile program(tree.filePath(QStringLiteral("bin/plim")));
    EXPECT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho " + says + "\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess tar;
    // With -C the names in the archive start at bin and not at the temporary path, and -f - sends
    // the archive to standard output, where it is read below. tar records the owner's execute bit
    // set above, which the unpacked program needs to run.
    tar.start(QStringLiteral("tar"), { QStringLiteral("-C"), tree.path(), QStringLiteral("-czf"), QStringLiteral("-"),
                                       QStringLiteral("bin") });
    EXPECT_TRUE(tar.waitForFinished(30000));
    return tar.readAllStandardOutput();
}

// The updater of a per-user install of version 0.1.0 that checks a feed served on this machine.
struct Fixture {
    explicit Fixture(bool installed = true)
    {
        ::chmod(QFile::encodeName(home.path()).constData(), 0755);
        const QString prefix = home.path() + QStringLiteral("/.local");
        // The modes of these folders are set explicitly further down, so that the layout does not
        // depend on the umask of whoever runs the tests.
        QDir().mkpath(prefix + QStringLiteral("/bin"));
        QFile program(prefix + QStringLiteral("/bin/plim"));
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho one\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ::chmod(QFile::encodeName(prefix).constData(), 0755);
        ::chmod(QFile::encodeName(prefix + QStringLiteral("/bin")).constData(), 0755);
        // Stays empty when installed is false, although the program file exists either way. That
        // is how a test stands for a copy that the updater does not manage.
        std::optional<VersionedInstall> install;
        if (installed) {
            install = VersionedInstall::forProgram(prefix + QStringLiteral("/bin/plim"), home.path());
            EXPECT_TRUE(install);
        }
        const auto key = MinisignPublicKey::parse(signer.publicKeyLine());
        LinuxUpdater::Hooks hooks;
        hooks.relaunch = [this](const QString& program) {
            relaunched = program;
            return true;
        };
        hooks.quit = [this] { ++quits; };
        hooks.tell = [this](const QString& message) { told << message; };
        updater = std::make_unique<LinuxUpdater>(
            LinuxUpdater::Configuration { server.url(QStringLiteral("/feed.json")), *key, QStringLiteral("0.1.0"), install },
            std::move(hooks), scheduler, defaults, log);
        updater->setDelegate(&delegate);
        updater->startUpdater();
    }

    // Serves an archive and a feed for it, as `edit` leaves them.
    void publish(const QByteArray& archive, const std::function<void(QByteArray& feed, QByteArray& archive)>& edit = {})
    {
        QByteArray feed = "{\"version\":\"0.2.0\",\"archive\":\"/plim-0.2.0.tar.gz\",\"size\":"
            + QByteArray::number(archive.size()) + ",\"sha256\":\""
            + QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex() + "\"}";
        QByteArray served = archive;
        // Signed before edit runs, and the size and hash are taken from the untouched archive. An
        // edit of the feed therefore breaks the signature, while an edit of the archive leaves a
        // well-signed feed that no longer describes it.
        QByteArray signature = signer.sign(feed);
        if (edit) {
            edit(feed, served);
        }
        server.files[QStringLiteral("/feed.json")] = feed;
        server.files[QStringLiteral("/feed.json.minisig")] = signature;
        server.files[QStringLiteral("/plim-0.2.0.tar.gz")] = served;
    }

    // Runs the event loop and the scheduler's work until the check has ended.
    bool checkToTheEnd()
    {
        updater->checkForUpdates();
        QDeadlineTimer deadline(30000);
        // Two sources of progress have to be turned in step: the sockets need the real event loop,
        // and work given to the simulated scheduler runs only when it is told to. The 30 seconds
        // are real time and bound a check that never ends.
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            scheduler.runUntilIdle();
            if (delegate.ready || delegate.aborted || !told.isEmpty()) {
                return true;
            }
        }
        return false;
    }

    QStringList versionFolders() const
    {
        // Hidden folders are listed too, so a partly unpacked version under a dotted name would
        // also count as left behind.
        return QDir(home.path() + QStringLiteral("/.local/lib/plim/versions"))
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QByteArray installedSays() const
    {
        QProcess program;
        program.start(home.path() + QStringLiteral("/.local/bin/plim"), {});
        program.waitForFinished(10000);
        return program.readAllStandardOutput().trimmed();
    }

    QTemporaryDir home;
    LoopbackServer server;
    test::MinisignTestSigner signer { 5 };
    sim::SimClock clock;
    sim::SimScheduler scheduler { clock };
    Defaults defaults { std::make_unique<sim::MemoryDefaultsStore>() };
    sim::RecordingLog log;
    Delegate delegate;
    QString relaunched;
    int quits = 0;
    QStringList told;
    // Declared last and so destroyed first, while the scheduler, defaults, log and delegate it was
    // given, and the members its hooks write to, still exist.
    std::unique_ptr<LinuxUpdater> updater;
};

TEST(LinuxUpdaterTest, DownloadsChecksAndUnpacksAnUpdateThenInstallsOnlyTheVersionShown)
{
    Fixture f;
    f.publish(archiveOfProgramSaying("two"));
    ASSERT_TRUE(f.checkToTheEnd());
    ASSERT_TRUE(f.delegate.ready) << f.told.join(u' ').toStdString();
    EXPECT_EQ(f.delegate.ready->displayVersion, QStringLiteral("0.2.0"));
    EXPECT_EQ(f.installedSays(), "one");

    // A version other than the one announced must be refused without side effects. The same
    // callback is then used again with 0.2.0, so a refusal must not use it up.
    EXPECT_FALSE(f.delegate.install(QStringLiteral("0.3.0")));
    EXPECT_EQ(f.installedSays(), "one");
    EXPECT_EQ(f.quits, 0);

    EXPECT_TRUE(f.delegate.install(QStringLiteral("0.2.0")));
    EXPECT_EQ(f.installedSays(), "two");
    // The program is started again through its path in bin, which stays the same from one version
    // to the next.
    EXPECT_EQ(f.relaunched, f.home.path() + QStringLiteral("/.local/bin/plim"));
    EXPECT_EQ(f.quits, 1);
}

// Each tampered input is refused with a message that says what was wrong, and the install is as
// it was: the old program runs and nothing of the update is left beside it.
TEST(LinuxUpdaterTest, RefusesATamperedFeedOrArchiveAndChangesNothing)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray& feed, QByteArray& archive)> edit;
        const char* told;
    };
    // The first edit looks for 0.2.0 with the closing quote, which matches the version field but
    // not the archive name, where .tar.gz follows. The last one flips a single bit in the middle,
    // so the size still agrees and only the hash can tell.
    const Case cases[] = {
        { "feed changed after signing", [](QByteArray& feed, QByteArray&) { feed.replace("0.2.0\"", "0.9.0\""); },
            "signature does not match" },
        { "archive longer than the feed says", [](QByteArray&, QByteArray& archive) { archive.append("tail"); },
            "larger than the feed says" },
        { "archive shorter than the feed says", [](QByteArray&, QByteArray& archive) { archive.chop(1); }, "size" },
        { "another archive of the same size",
            [](QByteArray&, QByteArray& archive) { archive[archive.size() / 2] = char(archive[archive.size() / 2] ^ 1); },
            "SHA-256" },
    };
    for (const Case& c : cases) {
        // A new fixture for each case gives it an untouched install and empty records.
        Fixture f;
        f.publish(archiveOfProgramSaying("two"), c.edit);
        ASSERT_TRUE(f.checkToTheEnd()) << c.name;
        EXPECT_FALSE(f.delegate.ready) << c.name;
        ASSERT_EQ(f.told.size(), 1) << c.name;
        EXPECT_TRUE(f.told[0].contains(QLatin1String(c.told))) << c.name << ": " << f.told[0].toStdString();
        EXPECT_TRUE(f.delegate.aborted) << c.name;
        EXPECT_TRUE(f.log.contains(QStringLiteral("updates"), QString::fromLatin1(c.told))) << c.name;
        EXPECT_EQ(f.installedSays(), "one") << c.name;
        EXPECT_TRUE(f.versionFolders().isEmpty()) << c.name << ": " << f.versionFolders().join(u' ').toStdString();
    }
}

TEST(LinuxUpdaterTest, AProgramOutsideAPerUserInstallNeverDownloads)
{
    Fixture f(false);
    f.publish(archiveOfProgramSaying("two"));
    ASSERT_TRUE(f.checkToTheEnd());
    EXPECT_FALSE(f.delegate.ready);
    ASSERT_EQ(f.told.size(), 1);
    EXPECT_TRUE(f.told[0].contains(QStringLiteral("not installed in your home folder")));
    // The feed and archive are both good here, so the missing install is the only reason left for
    // not fetching the archive.
    EXPECT_FALSE(f.server.requested.contains(QStringLiteral("/plim-0.2.0.tar.gz")));
}

} // namespace
} // namespace plim
