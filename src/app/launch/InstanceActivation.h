#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace plim {

class Log;

// How a second launch hands the user over to the running instance: the running one listens on a
// local (Unix domain) socket in a folder of its own ("<bundle id>.instance", mode 0700) in the
// user's runtime folder, and a later launch connects and sends one of a few fixed messages: plain
// "activate\n", or a request the running instance knows (such as opening a window on a page).
//
// The listener answers only the exact messages it was given, and only from a peer running as this
// user (its credentials are asked of the socket): anything else is hung up on, unread beyond the
// longest message's length. It never acts on what a message says beyond recognising it. The
// folder must be a real folder of this user that no one else can enter; otherwise nothing
// listens.
//
// Main thread; the activation callback runs from the event loop.
class InstanceActivation final : public QObject {
    Q_OBJECT
public:
    static const QByteArray message; // "activate\n"

    // One message the listener knows and what it does on hearing it.
    struct Answer {
        QByteArray message;
        std::function<void()> action;
    };

    static QString folderPath(const QString& runtimeDirectory, const QString& bundleIdentifier);
    static QString socketPath(const QString& runtimeDirectory, const QString& bundleIdentifier);

    // Makes the folder when missing and listens; none when the folder is not safe or the socket
    // cannot listen (logged under "app"). Only the holder of the instance lock may call this: it
    // removes a socket left at the path by an earlier run.
    static std::unique_ptr<InstanceActivation> listen(const QString& runtimeDirectory,
        const QString& bundleIdentifier, std::function<void()> onActivate, Log& log);
    // The same for several messages; each must end in a newline and none may be empty.
    static std::unique_ptr<InstanceActivation> listen(const QString& runtimeDirectory,
        const QString& bundleIdentifier, std::vector<Answer> answers, Log& log);

    // The second launch's side: connects, sends `request` and waits until it is written, at most
    // `timeoutMilliseconds` for each step. False when no instance listens.
    static bool send(const QString& runtimeDirectory, const QString& bundleIdentifier,
        int timeoutMilliseconds, const QByteArray& request = message);

    ~InstanceActivation() override;
    InstanceActivation(const InstanceActivation&) = delete;
    InstanceActivation& operator=(const InstanceActivation&) = delete;

    const QString& path() const { return m_path; }
    // Connections accepted and not yet answered or hung up on.
    std::size_t openConnections() const { return m_connections.size(); }

private:
    struct Connection;

    InstanceActivation(int listener, QString path, std::vector<Answer> answers, Log& log);
    void accept();
    void read(int descriptor);
    void close(int descriptor);

    int m_listener;
    QString m_path;
    std::vector<Answer> m_answers;
    qsizetype m_longest = 0;
    Log& m_log;
    QSocketNotifier* m_notifier = nullptr;
    std::map<int, std::unique_ptr<Connection>> m_connections;
};

// Whether `path` is a folder (not a link to one) of this user that only this user can enter.
bool isPrivateFolder(const QString& path);

} // namespace plim
