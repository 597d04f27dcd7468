#pragma once

#include "platform/Log.h"
#include "platform/Updater.h"
#include "platform/linux/MinisignPublicKey.h"
#include "platform/linux/UpdateOffer.h"
#include "platform/linux/VersionedInstall.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryDir;

namespace plim {

class Defaults;
class Scheduler;

// The updater on Linux. A check fetches the feed and its minisign signature (size-limited),
// verifies the signature with the built-in key before reading a field, and, for a newer version,
// downloads the archive into a 0700 folder of its own, checks its size and SHA-256 digest, and
// unpacks it (refusing anything but plain files and folders) beside the running version. Only
// then is the update ready and the delegate told. It installs (`VersionedInstall`) when the
// program quits or when the delegate's `installNow` runs, which then starts the program again.
//
// Nothing downloaded runs before its signature and digest are checked; a program that is not in
// a per-user install of its own (a build folder, a system prefix) checks but never downloads.
// Each refusal is logged under "updates" and, for a check the user asked for, told to the user.
//
// Main thread only; digests and unpacking run as background work and come back to the main queue.
class LinuxUpdater final : public QObject, public Updater {
    Q_OBJECT
public:
    struct Configuration {
        QUrl feedURL;
        MinisignPublicKey key;
        QString currentVersion;
        // Where updates install; none when the program is not in a per-user install.
        std::optional<VersionedInstall> install;
    };
    struct Hooks {
        // Starts the program at the given path again once this process has ended.
        std::function<bool(const QString& program)> relaunch;
        // Ends this process (its quit sequence runs).
        std::function<void()> quit;
        // Tells the user the outcome of a check they asked for.
        std::function<void(const QString& message)> tell;
    };

    LinuxUpdater(Configuration configuration, Hooks hooks, Scheduler& scheduler, Defaults& defaults, Log& log);
    ~LinuxUpdater() override;

    void setDelegate(UpdaterDelegate* delegate) override;
    void startUpdater() override;
    void checkForUpdates() override;
    void checkInBackground() override;
    bool canCheckForUpdates() const override;
    ObserverToken observeCanCheckForUpdates(std::function<void(bool)> observer) override;
    bool automaticallyChecksForUpdates() const override { return true; }
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool on) override;

    // Installs a waiting update without starting the program again; the program's quit sequence
    // calls it.
    void installAtQuit();

private:
    struct Pending;

    void check(bool userInitiated);
    void fetch(const QUrl& url, qint64 limit, std::function<void(std::optional<QByteArray>, QString)> done);
    void onFeed(const QByteArray& feed, const QByteArray& signature, bool userInitiated);
    void download(const UpdateOffer& offer, bool userInitiated);
    void finishCheck(const QString& message, bool userInitiated, bool failed);
    bool installNow(const QString& expectedDisplayVersion);
    void setCanCheck(bool value);

    Configuration m_configuration;
    Hooks m_hooks;
    Scheduler& m_scheduler;
    Defaults& m_defaults;
    Logger m_log;
    std::unique_ptr<QNetworkAccessManager> m_network;
    UpdaterDelegate* m_delegate = nullptr;
    bool m_started = false;
    bool m_checking = false;
    bool m_canCheck = false;
    std::vector<std::shared_ptr<std::function<void(bool)>>> m_observers;
    std::unique_ptr<Pending> m_pending;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace plim
