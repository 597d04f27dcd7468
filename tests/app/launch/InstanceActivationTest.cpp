/*
 * Checks how a second launch reaches the running instance through a local socket in a private
 * folder. A test starts a listener in a temporary runtime folder, then sends to it either with
 * InstanceActivation::send() or, for arbitrary bytes, with sendRaw(), and counts the callbacks.
 * Listener and sender share the test's thread, so the listener works only while runUntil() turns
 * the event loop. The tests hold that a message must match exactly, that a bad one leaves the
 * listener usable, and that a folder others could enter is refused on both sides.
 */
#include "app/launch/InstanceActivation.h"
#include "platform/sim/RecordingLog.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plim {
namespace {

// Part of the folder's name inside the runtime folder, so listener and sender must use the same
// one to meet.
const QString bundleID = QStringLiteral("app.plim.Plim");

// A runtime folder with a listening instance that counts its activations.
class InstanceActivationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_runtime.isValid()); }

    // The short form with a single callback, which answers InstanceActivation::message. The caller
    // must keep the returned pointer, as the instance listens only while it lives. Null means it
    // refused to listen.
    std::unique_ptr<InstanceActivation> listen()
    {
        return InstanceActivation::listen(
            m_runtime.path(), bundleID, [this] { ++m_activations; }, m_log);
    }

    // Runs the event loop until `done` holds; socket traffic needs real turns of the loop. The
    // limit only keeps a broken build from hanging.
    template <typename Done> bool runUntil(Done done)
    {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(10'000);
        // The timer fires once, so isActive() turns false after 10 seconds and ends the loop. The
        // condition is then asked once more, so one met in the last turn still counts and a
        // timeout returns false.
        while (!done() && limit.isActive()) {
            loop.processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return done();
    }

    // Connects and sends `bytes` as another launch of ours would, then waits until the instance
    // has dealt with it: activated, or hung up on us.
    void sendRaw(const QByteArray& bytes)
    {
        // A socket of its own instead of InstanceActivation::send(), so the test decides on every
        // byte and can see the other side hang up.
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(descriptor, 0);
        // Starts zeroed because the copy below does not bring the ending NUL of the path with it.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(InstanceActivation::socketPath(m_runtime.path(), bundleID));
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        // MSG_NOSIGNAL turns a closed connection into an error the test can report, where SIGPIPE
        // would end the whole test program.
        ASSERT_EQ(
            ::send(descriptor, bytes.constData(), std::size_t(bytes.size()), MSG_NOSIGNAL), bytes.size());
        // Read before the loop turns again, so an activation caused by these bytes counts as a new
        // one.
        const int before = m_activations;
        // The instance hangs up after answering, or at once on anything else.
        ::shutdown(descriptor, SHUT_WR);
        // Polls without blocking, because a blocking recv would stop the very thread the instance
        // needs to answer. A result of 0 means the other side closed; EAGAIN or EWOULDBLOCK means
        // it is still connected with nothing to read; another error, such as a reset, counts as
        // hung up.
        runUntil([&] {
            char byte = 0;
            const ssize_t received = ::recv(descriptor, &byte, 1, MSG_DONTWAIT);
            const bool hungUp = received == 0 || (received < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
            return m_activations > before || hungUp;
        });
        ::close(descriptor);
    }

    QTemporaryDir m_runtime;
    sim::RecordingLog m_log;
    int m_activations = 0;
};

TEST_F(InstanceActivationTest, ASecondLaunchActivatesTheRunningInstance)
{
    const auto instance = listen();
    ASSERT_NE(instance, nullptr);
    // lstat does not follow links, so the mode checked below belongs to the folder itself.
    struct stat info { };
    ASSERT_EQ(
        ::lstat(
            QFile::encodeName(InstanceActivation::folderPath(m_runtime.path(), bundleID)).constData(), &info),
        0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    EXPECT_TRUE(InstanceActivation::send(m_runtime.path(), bundleID, 5000));
    // The callback needs turns of the loop, so the count is waited for and not read right after
    // send() returns.
    EXPECT_TRUE(runUntil([&] { return m_activations == 1; }));
    EXPECT_TRUE(InstanceActivation::send(m_runtime.path(), bundleID, 5000));
    EXPECT_TRUE(runUntil([&] { return m_activations == 2; }));
}

TEST_F(InstanceActivationTest, WithoutARunningInstanceNothingIsActivated)
{
    EXPECT_FALSE(InstanceActivation::send(m_runtime.path(), bundleID, 1000));
    // A socket left by a crashed run is taken over by the next instance.
    ASSERT_TRUE(QDir(m_runtime.path()).mkdir(bundleID + QStringLiteral(".instance")));
    // Without owner-only permissions the listener would refuse the folder itself, and the leftover
    // in it would never be put to the test.
    QFile::setPermissions(InstanceActivation::folderPath(m_runtime.path(), bundleID),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A plain file at the socket's path: nobody answers there, so send() must fail, and listen()
    // must clear it away before it can use the path.
    QFile stale(InstanceActivation::socketPath(m_runtime.path(), bundleID));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(InstanceActivation::send(m_runtime.path(), bundleID, 1000));
    const auto instance = listen();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(InstanceActivation::send(m_runtime.path(), bundleID, 5000));
    EXPECT_TRUE(runUntil([&] { return m_activations == 1; }));
}

class InstanceActivationMessageTest : public InstanceActivationTest,
                                      public testing::WithParamInterface<std::string> { };

TEST_P(InstanceActivationMessageTest, OnlyTheExactMessageActivates)
{
    const auto instance = listen();
    ASSERT_NE(instance, nullptr);
    sendRaw(QByteArray::fromStdString(GetParam()));
    EXPECT_EQ(m_activations, 0);
    // The instance still answers a proper launch afterwards.
    sendRaw(InstanceActivation::message);
    // Exactly 1 also shows that the refused bytes did not cause a late activation.
    EXPECT_EQ(m_activations, 1);
}

// Near misses of activate with its line end: other letter case, a wrong last byte, the message
// twice, bytes after it, another word, a bare line end, and 4096 bytes without any line end. The
// doubled message must count 0, not 1 or 2.
INSTANTIATE_TEST_SUITE_P(Messages, InstanceActivationMessageTest,
    testing::Values(std::string("ACTIVATE\n"), std::string("activatE\n"), std::string("activate!"),
        std::string("activate\nactivate\n"), std::string("activate\n and more"), std::string("quit\n"),
        std::string("\n"), std::string(4096, 'a')));

// A start with a request names it in a message of its own; the instance does exactly what that
// message asks and nothing for a near miss.
class InstanceRequestTest : public InstanceActivationTest,
                            public testing::WithParamInterface<std::pair<std::string, std::string>> {
protected:
    std::unique_ptr<InstanceActivation> listenForRequests()
    {
        // Each action also raises m_activations, because sendRaw() watches that count to see that
        // the instance has acted.
        return InstanceActivation::listen(m_runtime.path(), bundleID,
            { { InstanceActivation::message, [this] { heard.push_back("activate"); ++m_activations; } },
                { QByteArrayLiteral("settings keys\n"), [this] { heard.push_back("keys"); ++m_activations; } },
                { QByteArrayLiteral("settings about\n"), [this] { heard.push_back("about"); ++m_activations; } } },
            m_log);
    }

    std::vector<std::string> heard;
};

TEST_P(InstanceRequestTest, EachKnownMessageDoesItsOwnThing)
{
    const auto instance = listenForRequests();
    ASSERT_NE(instance, nullptr);
    sendRaw(QByteArray::fromStdString(GetParam().first));
    // An empty second value stands for a message that must do nothing.
    const std::vector<std::string> expected
        = GetParam().second.empty() ? std::vector<std::string> {} : std::vector<std::string> { GetParam().second };
    EXPECT_EQ(heard, expected);
    // Whatever came before, a proper request is still answered.
    sendRaw(QByteArrayLiteral("settings about\n"));
    ASSERT_FALSE(heard.empty());
    // Only the last entry is compared, since a known first message has left its own: after
    // settings keys the list is keys, about.
    EXPECT_EQ(heard.back(), "about");
}

// The first three are known and the rest must be refused, among them a known request without its
// line end and two valid messages sent as one.
INSTANTIATE_TEST_SUITE_P(Requests, InstanceRequestTest,
    testing::Values(std::pair<std::string, std::string> { "activate\n", "activate" },
        std::pair<std::string, std::string> { "settings keys\n", "keys" },
        std::pair<std::string, std::string> { "settings about\n", "about" },
        std::pair<std::string, std::string> { "settings keys", "" },
        std::pair<std::string, std::string> { "settings Keys\n", "" },
        std::pair<std::string, std::string> { "settings history\n", "" },
        std::pair<std::string, std::string> { "settings keys\nactivate\n", "" },
        std::pair<std::string, std::string> { "settings keys\n and more", "" },
        std::pair<std::string, std::string> { "settings \n", "" },
        std::pair<std::string, std::string> { std::string(4096, 's'), "" }));

TEST_F(InstanceActivationTest, ASecondStartHandsItsRequestOver)
{
    // This instance knows only the settings request, so a count of 1 proves that the request
    // itself arrived and not the default message.
    const auto instance = InstanceActivation::listen(m_runtime.path(), bundleID,
        { { QByteArrayLiteral("settings keys\n"), [this] { ++m_activations; } } }, m_log);
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(InstanceActivation::send(m_runtime.path(), bundleID, 5000, QByteArrayLiteral("settings keys\n")));
    EXPECT_TRUE(runUntil([&] { return m_activations == 1; }));
}

// The folder the socket lives in must be ours alone; otherwise nothing listens.
struct FolderCase {
    std::string name;
    // Gets the runtime folder and the path where the instance's folder would be, and puts
    // something unacceptable there before anything listens.
    std::function<void(const QString& runtime, const QString& folder)> prepare;
};

class InstanceActivationFolderTest : public InstanceActivationTest,
                                     public testing::WithParamInterface<FolderCase> { };

TEST_P(InstanceActivationFolderTest, AFolderOthersCanEnterIsRefused)
{
    const QString folder = InstanceActivation::folderPath(m_runtime.path(), bundleID);
    GetParam().prepare(m_runtime.path(), folder);
    EXPECT_EQ(listen(), nullptr);
    // The sender checks for itself as well: it must not hand its message to whatever is at that
    // path.
    EXPECT_FALSE(InstanceActivation::send(m_runtime.path(), bundleID, 1000));
    EXPECT_EQ(m_activations, 0);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstanceActivationFolderTest,
    testing::Values(FolderCase { "group_readable",
                        [](const QString&, const QString& folder) {
                            ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0750), 0);
                            // The umask may have narrowed the mode given to mkdir; chmod makes
                            // sure the group really can read and enter.
                            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0750), 0);
                        } },
        FolderCase { "link_to_a_private_folder",
            [](const QString& runtime, const QString& folder) {
                // The target is private, so the refusal can only come from the path being a link.
                const QString target = runtime + QStringLiteral("/real");
                ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
                ASSERT_TRUE(QFile::link(target, folder));
            } },
        FolderCase { "a_file",
            [](const QString&, const QString& folder) {
                QFile file(folder);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            } }),
    [](const testing::TestParamInfo<FolderCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
