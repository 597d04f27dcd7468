/*
 * Lets a later start of the program hand a short request to the running one through a Unix socket
 * in a folder private to the user. The listening side accepts peers of the same user, gathers the
 * bytes of each connection and runs the action whose message matches exactly. The sending side
 * connects, writes and closes without waiting for a reply. Listening is driven by socket
 * notifiers, so it needs a running event loop, and its descriptors never block. Open connections
 * are kept in a map by descriptor, and close is what removes them.
 */
#include "app/launch/InstanceActivation.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace plim {

// What is kept for one peer: its notifier, and the bytes so far, since a message may arrive in
// pieces.
struct InstanceActivation::Connection {
    QSocketNotifier* notifier = nullptr;
    QByteArray received;
};

namespace {

// The socket address of `path`; false when the path does not fit.
bool makeAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The test is >= to leave room for the closing zero: of the 108 bytes Linux gives sun_path, a
    // path may use 107. The zero itself comes from the memset above.
    if (encoded.isEmpty() || std::size_t(encoded.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, encoded.constData(), std::size_t(encoded.size()));
    return true;
}

// Whether the connected peer runs as this user. A socket without credentials counts as a stranger.
bool isSameUser(int descriptor)
{
    struct ucred credentials { };
    socklen_t length = sizeof credentials;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0
        || length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

// Waits until the socket is ready for `events`, at most `milliseconds`.
bool waitReady(int descriptor, short events, int milliseconds)
{
    pollfd entry { descriptor, events, 0 };
    int result = 0;
    // A signal that interrupts poll is not a time-out, so the wait begins again.
    do {
        result = ::poll(&entry, 1, milliseconds);
    } while (result < 0 && errno == EINTR);
    // An error or hang-up reported without the wanted event counts as not ready.
    return result == 1 && (entry.revents & events) != 0;
}

} // namespace

const QByteArray InstanceActivation::message = QByteArrayLiteral("activate\n");

bool isPrivateFolder(const QString& path)
{
    struct stat info { };
    const QByteArray encoded = QFile::encodeName(path);
    // lstat does not follow links, so a symbolic link is refused even when it leads to a private
    // folder.
    if (::lstat(encoded.constData(), &info) != 0) {
        return false;
    }
    // No permission bit may be set for group or others: 0700 passes, while 0750 leaves 050 under
    // the mask and fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString InstanceActivation::folderPath(const QString& runtimeDirectory, const QString& bundleIdentifier)
{
    return QDir(runtimeDirectory).filePath(bundleIdentifier + QStringLiteral(".instance"));
}

QString InstanceActivation::socketPath(const QString& runtimeDirectory, const QString& bundleIdentifier)
{
    return QDir(folderPath(runtimeDirectory, bundleIdentifier)).filePath(QStringLiteral("activate"));
}

std::unique_ptr<InstanceActivation> InstanceActivation::listen(const QString& runtimeDirectory,
    const QString& bundleIdentifier, std::function<void()> onActivate, Log& log)
{
    return listen(runtimeDirectory, bundleIdentifier, { Answer { message, std::move(onActivate) } }, log);
}

std::unique_ptr<InstanceActivation> InstanceActivation::listen(const QString& runtimeDirectory,
    const QString& bundleIdentifier, std::vector<Answer> answers, Log& log)
{
    Logger appLog(log, QStringLiteral("app"));
    const QString folder = folderPath(runtimeDirectory, bundleIdentifier);
    // A folder that already exists is no error, as an earlier run may have made it; the check
    // below decides whether it can be used.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        appLog.error(QStringLiteral("instance folder cannot be made: errno %1").arg(errno));
        return nullptr;
    }
    // An existing folder may have been put there by someone else: a socket in it would then be
    // theirs to replace.
    if (!isPrivateFolder(folder)) {
        appLog.error(QStringLiteral("instance folder is not private; not listening"));
        return nullptr;
    }
    const QString path = socketPath(runtimeDirectory, bundleIdentifier);
    sockaddr_un address {};
    if (!makeAddress(path, address)) {
        appLog.error(QStringLiteral("instance socket path too long; not listening"));
        return nullptr;
    }
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0) {
        appLog.error(QStringLiteral("instance socket cannot be made: errno %1").arg(errno));
        return nullptr;
    }
    // Whatever an earlier run left in our private folder goes; we hold the instance lock.
    ::unlink(address.sun_path);
    // The socket file gets its mode between bind and listen, so no peer can connect before the
    // permissions are set.
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::chmod(address.sun_path, 0600) != 0 || ::listen(listener, 8) != 0) {
        // Reported before the descriptor is closed, because close may change errno.
        appLog.error(QStringLiteral("instance socket cannot listen: errno %1").arg(errno));
        ::close(listener);
        return nullptr;
    }
    // From here the object owns the descriptor and the socket file, and its destructor removes
    // both.
    return std::unique_ptr<InstanceActivation>(
        new InstanceActivation(listener, path, std::move(answers), log));
}

bool InstanceActivation::send(const QString& runtimeDirectory, const QString& bundleIdentifier,
    int timeoutMilliseconds, const QByteArray& request)
{
    // The sender checks the folder as well, so that a request does not go to a socket in a folder
    // others can write to.
    if (!isPrivateFolder(folderPath(runtimeDirectory, bundleIdentifier))) {
        return false;
    }
    sockaddr_un address {};
    if (!makeAddress(socketPath(runtimeDirectory, bundleIdentifier), address)) {
        return false;
    }
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (descriptor < 0) {
        return false;
    }
    bool sent = false;
    const int connected = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // A connect that has not finished is not yet a failure; the result depends on whether all
    // bytes can be written.
    if (connected == 0 || (errno == EAGAIN || errno == EINPROGRESS)) {
        qsizetype written = 0;
        // The time-out applies to each wait. The loop is there for partial writes, though a
        // request as short as the 9 bytes of "activate\n" normally goes out in one.
        while (written < request.size() && waitReady(descriptor, POLLOUT, timeoutMilliseconds)) {
            // With MSG_NOSIGNAL, a peer that has gone away gives an error here instead of a
            // SIGPIPE, which would end the process.
            const ssize_t n = ::send(descriptor, request.constData() + written,
                std::size_t(request.size() - written), MSG_NOSIGNAL);
            if (n <= 0) {
                break;
            }
            written += n;
        }
        // True means the system took every byte, not that the running program has acted on them.
        sent = written == request.size();
    }
    ::close(descriptor);
    return sent;
}

InstanceActivation::InstanceActivation(int listener, QString path, std::vector<Answer> answers, Log& log)
    : m_listener(listener)
    , m_path(std::move(path))
    , m_answers(std::move(answers))
    , m_log(log)
    , m_notifier(new QSocketNotifier(listener, QSocketNotifier::Read, this))
{
    // The longest message sets how many bytes read will take from a peer.
    for (const Answer& answer : m_answers) {
        m_longest = std::max(m_longest, answer.message.size());
    }
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceActivation::accept);
}

InstanceActivation::~InstanceActivation()
{
    // close erases the entry from the map, so the loop takes the first one again until none is
    // left.
    while (!m_connections.empty()) {
        close(m_connections.begin()->first);
    }
    // Switched off first, so the notifier does not watch a descriptor that is already closed.
    m_notifier->setEnabled(false);
    ::close(m_listener);
    ::unlink(QFile::encodeName(m_path).constData());
}

void InstanceActivation::accept()
{
    // One signal may stand for several waiting peers, so they are taken until accept4 has no more
    // to give; being non-blocking, it then fails instead of waiting.
    for (;;) {
        const int descriptor = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            return;
        }
        // A refused peer is closed and the loop goes on, so it does not hold up the others in the
        // queue.
        if (!isSameUser(descriptor)) {
            Logger(m_log, QStringLiteral("app"))
                .error(QStringLiteral("instance activation refused: other user"));
            ::close(descriptor);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        // The closure carries the descriptor and not the connection, so read can look it up and do
        // nothing if it has gone.
        connect(connection->notifier, &QSocketNotifier::activated, this,
            [this, descriptor] { read(descriptor); });
        m_connections[descriptor] = std::move(connection);
    }
}

void InstanceActivation::read(int descriptor)
{
    const auto found = m_connections.find(descriptor);
    if (found == m_connections.end()) {
        return;
    }
    Connection& connection = *found->second;
    // Read no more than one byte past the longest message: a longer or different text is no
    // request. Every message ends in a newline, so none is the beginning of another.
    char buffer[64];
    // With "activate\n" as the longest message, the first read takes up to 10 bytes, and after
    // "acti" up to 6. The count stays at 1 or more, because a connection whose text has outgrown
    // every message is closed below; a result of 0 therefore means that the peer has finished.
    const qsizetype wanted
        = std::min<qsizetype>(m_longest + 1 - connection.received.size(), qsizetype(sizeof buffer));
    const ssize_t n = ::recv(descriptor, buffer, std::size_t(wanted), 0);
    // Nothing to read just now: the connection stays open for the notifier's next signal.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n > 0) {
        connection.received.append(buffer, n);
    }
    const Answer* heard = nullptr;
    bool couldStillMatch = false;
    // For "activate\n", the text "acti" is a beginning and waits for more, the whole message is
    // heard, and "actix" fits nothing and ends the connection.
    for (const Answer& answer : m_answers) {
        if (connection.received == answer.message) {
            heard = &answer;
        } else if (answer.message.startsWith(connection.received)) {
            couldStillMatch = true;
        }
    }
    if (n <= 0 || heard || !couldStillMatch) {
        // Copied: the action may end this listener.
        const std::function<void()> action = heard ? heard->action : nullptr;
        // Closed before the action runs, since the object may be gone afterwards. `connection`
        // refers to an erased entry from here on and must not be used.
        close(descriptor);
        if (action) {
            action();
        }
    }
}

void InstanceActivation::close(int descriptor)
{
    const auto found = m_connections.find(descriptor);
    if (found == m_connections.end()) {
        return;
    }
    // Read out before the entry that holds the pointer is erased.
    QSocketNotifier* notifier = found->second->notifier;
    notifier->setEnabled(false);
    // Deleted later, because read calls this from inside the notifier's own signal, where deleting
    // it at once would pull it from under Qt.
    notifier->deleteLater();
    m_connections.erase(found);
    ::close(descriptor);
}

} // namespace plim
