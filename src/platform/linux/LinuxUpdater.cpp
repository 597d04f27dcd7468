/*
 * Runs one update check at a time as a chain of callbacks: feed, signature, verdict, archive,
 * unpacking, and finally a waiting update in `m_pending`. `m_checking` is held from the first
 * request until the chain ends, and each ending must release it and reopen checks through
 * `setCanCheck`. Network replies arrive on the main thread; only digest and unpacking leave it,
 * and their result is posted back and dropped if the updater has gone. The waiting update is
 * installed once, either by `installNow` or at quit.
 */
#include "platform/linux/LinuxUpdater.h"

#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "platform/UpdateFeedAddress.h"
#include "platform/linux/UpdatePackage.h"
#include "platform/linux/UpdateFeed.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace plim {

namespace {

const QString automaticDownloadsKey = QStringLiteral("updates.automaticallyDownloads");
// Qt's transfer timeout ends a request when no bytes move for this long; it does not limit the
// whole download, so a slow but steady transfer goes on.
constexpr int feedTimeoutMs = 60 * 1000;
constexpr int archiveTimeoutMs = 120 * 1000;

} // namespace

// An unpacked update waiting for its installation. `installed` stops a second installation and
// keeps `download` from deleting a staging folder that has already been used.
struct LinuxUpdater::Pending {
    UpdateItem item;
    QString staging;
    bool installed = false;
};

LinuxUpdater::LinuxUpdater(Configuration configuration, Hooks hooks, Scheduler& scheduler, Defaults& defaults, Log& log)
    : m_configuration(std::move(configuration))
    , m_hooks(std::move(hooks))
    , m_scheduler(scheduler)
    , m_defaults(defaults)
    , m_log(log, QStringLiteral("updates"))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_defaults.registerDefaults({ { automaticDownloadsKey, true } });
    // Redirects from https to http are refused; the address finally reached is checked separately
    // once a reply has finished.
    m_network->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { installAtQuit(); });
}

// Observer tokens and posted unpacking results can outlast this object. They hold the flag weakly
// and test it before they touch a member.
LinuxUpdater::~LinuxUpdater()
{
    *m_alive = false;
}

void LinuxUpdater::setDelegate(UpdaterDelegate* delegate)
{
    m_delegate = delegate;
}

void LinuxUpdater::startUpdater()
{
    if (m_started) {
        return;
    }
    m_started = true;
    // This comes before checks are let through, so it cannot meet a staging folder that this run
    // has made.
    if (m_configuration.install) {
        m_configuration.install->removeLeftovers();
    }
    setCanCheck(true);
}

void LinuxUpdater::checkForUpdates()
{
    check(true);
}

void LinuxUpdater::checkInBackground()
{
    check(false);
}

bool LinuxUpdater::canCheckForUpdates() const
{
    return m_canCheck;
}

ObserverToken LinuxUpdater::observeCanCheckForUpdates(std::function<void(bool)> observer)
{
    auto shared = std::make_shared<std::function<void(bool)>>(std::move(observer));
    m_observers.push_back(shared);
    // The value is taken now and delivered later, so the observer is not called from within its
    // own registration.
    const bool now = m_canCheck;
    std::weak_ptr<std::function<void(bool)>> weak = shared;
    m_scheduler.main().post([weak, now] {
        if (auto call = weak.lock()) {
            (*call)(now);
        }
    });
    std::weak_ptr<bool> alive = m_alive;
    // The token shares ownership of the observer, and the posted calls hold it weakly: once both
    // token and list have let go, calls still queued do nothing. Removal compares the shared
    // pointers, since two `std::function` objects cannot be compared.
    return ObserverToken([this, alive, shared] {
        if (alive.lock() && *alive.lock()) {
            std::erase(m_observers, shared);
        }
    });
}

void LinuxUpdater::setCanCheck(bool value)
{
    if (m_canCheck == value) {
        return;
    }
    m_canCheck = value;
    // Posting instead of calling keeps `m_observers` unchanged during the loop, even when an
    // observer adds or removes another.
    for (const auto& observer : m_observers) {
        std::weak_ptr<std::function<void(bool)>> weak = observer;
        m_scheduler.main().post([weak, value] {
            if (auto call = weak.lock()) {
                (*call)(value);
            }
        });
    }
}

bool LinuxUpdater::automaticallyDownloadsUpdates() const
{
    return m_defaults.boolValue(automaticDownloadsKey).value_or(true);
}

void LinuxUpdater::setAutomaticallyDownloadsUpdates(bool on)
{
    m_defaults.set(automaticDownloadsKey, on);
}

void LinuxUpdater::check(bool userInitiated)
{
    // A request made before the start or during a running check is dropped without a message, even
    // one from the user.
    if (!m_started || m_checking) {
        return;
    }
    m_checking = true;
    setCanCheck(false);
    const QUrl feedURL = m_configuration.feedURL;
    QUrl signatureURL = feedURL;
    // Only the path gets the suffix: `/updates/feed` becomes `/updates/feed.minisig`, while host
    // and query stay as they are.
    signatureURL.setPath(feedURL.path() + QStringLiteral(".minisig"));
    fetch(feedURL, UpdateFeed::maximumFeedBytes, [this, signatureURL, userInitiated](auto feed, QString error) {
        if (!feed) {
            finishCheck(error, userInitiated, true);
            return;
        }
        // The signature is requested only after the feed has arrived whole, and `onFeed` runs only
        // with both in hand.
        fetch(signatureURL, 4096, [this, feed, userInitiated](auto signature, QString error) {
            if (!signature) {
                finishCheck(error, userInitiated, true);
                return;
            }
            onFeed(*feed, *signature, userInitiated);
        });
    });
}

// Calls `done` once the reply finishes, with either the body or an error text. At most `limit` + 1
// bytes are kept: the one extra byte proves the body too large. With a limit of 4096 and 4000
// bytes held, the next read takes at most 97.
void LinuxUpdater::fetch(const QUrl& url, qint64 limit, std::function<void(std::optional<QByteArray>, QString)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(feedTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body, limit] {
        *body += reply->read(limit + 1 - body->size());
        if (body->size() > limit) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, body, limit, done = std::move(done)] {
        reply->deleteLater();
        if (body->size() <= limit) {
            *body += reply->read(limit + 1 - body->size());
        }
        // Size is tested before the network error, because the abort above ends the reply with an
        // error too and would otherwise be reported as an unreachable server.
        if (body->size() > limit) {
            done(std::nullopt, QStringLiteral("The update server sent more than an update feed can hold."));
        } else if (reply->error() != QNetworkReply::NoError) {
            done(std::nullopt, QStringLiteral("The update server could not be reached (%1).").arg(reply->errorString()));
        } else if (!UpdateFeedAddress::isAcceptable(reply->url())) {
            done(std::nullopt, QStringLiteral("The update server sent Plim to an address it does not trust."));
        } else {
            done(*body, QString());
        }
    });
}

void LinuxUpdater::onFeed(const QByteArray& feed, const QByteArray& signature, bool userInitiated)
{
    const UpdateFeed::Result result
        = UpdateFeed::read(feed, signature, m_configuration.key, m_configuration.feedURL, m_configuration.currentVersion);
    switch (result.outcome) {
    case UpdateFeed::Outcome::refused:
        finishCheck(result.reason, userInitiated, true);
        return;
    case UpdateFeed::Outcome::upToDate:
        finishCheck(QStringLiteral("Plim %1 is the newest version.").arg(m_configuration.currentVersion), userInitiated,
            false);
        return;
    case UpdateFeed::Outcome::offer:
        break;
    }
    const UpdateOffer& offer = *result.offer;
    // The same version is already unpacked, so it is not downloaded again; the delegate is just
    // told once more.
    if (m_pending && m_pending->item.versionString == offer.item.versionString) {
        m_checking = false;
        setCanCheck(true);
        if (m_delegate) {
            m_delegate->updateWillInstallOnQuit(m_pending->item, [this](const QString& v) { return installNow(v); });
        }
        return;
    }
    if (!m_configuration.install) {
        finishCheck(QStringLiteral("Plim %1 is available, but this copy of Plim is not installed in your home folder, "
                                   "so it cannot update itself.")
                        .arg(offer.item.displayVersion),
            userInitiated, true);
        return;
    }
    // The setting holds back background checks only; a check the user asked for goes on to
    // download.
    if (!userInitiated && !automaticallyDownloadsUpdates()) {
        m_log.notice(QStringLiteral("update %1 is available; automatic downloads are off").arg(offer.item.versionString));
        // An empty message with `failed` false reports nothing and merely reopens checks.
        finishCheck(QString(), false, false);
        return;
    }
    download(offer, userInitiated);
}

// Streams the archive into a temporary file, then has it verified and unpacked in the background.
// The lambdas copy `offer`, since it refers to a local of `onFeed` that is gone before the first
// reply. They share `folder`, which deletes itself and the archive when its last holder is
// released.
void LinuxUpdater::download(const UpdateOffer& offer, bool userInitiated)
{
    // QTemporaryDir makes its folder 0700: nobody else can put anything in place of the download.
    auto folder = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/plim-update-XXXXXX"));
    auto file = std::make_shared<QFile>(folder->filePath(QStringLiteral("update.tar.gz")));
    if (!folder->isValid() || !file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        finishCheck(QStringLiteral("The update could not be downloaded: no private folder for it."), userInitiated, true);
        return;
    }
    QNetworkRequest request(offer.archiveURL);
    request.setTransferTimeout(archiveTimeoutMs);
    QNetworkReply* reply = m_network->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, tooLarge, size = offer.size] {
        const QByteArray chunk = reply->readAll();
        // The test comes before the write, so the file never outgrows the promised size: with 1000
        // promised and 900 written, a chunk of 200 is refused whole.
        if (file->size() + chunk.size() > size) {
            *tooLarge = true;
            reply->abort();
            return;
        }
        file->write(chunk);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, folder, file, tooLarge, offer, userInitiated] {
        reply->deleteLater();
        if (!*tooLarge) {
            const QByteArray rest = reply->readAll();
            if (file->size() + rest.size() > offer.size) {
                *tooLarge = true;
            } else {
                file->write(rest);
            }
        }
        // Closing flushes buffered bytes, which the background task needs because it opens the
        // archive by its path.
        file->close();
        if (*tooLarge) {
            finishCheck(QStringLiteral("The update was refused: the archive is larger than the feed says."),
                userInitiated, true);
            return;
        }
        if (reply->error() != QNetworkReply::NoError || !UpdateFeedAddress::isAcceptable(reply->url())) {
            finishCheck(QStringLiteral("The update could not be downloaded (%1).").arg(reply->errorString()),
                userInitiated, true);
            return;
        }
        // `install` may be dereferenced here because `onFeed` ends the check earlier when there is
        // none.
        const auto staging = m_configuration.install->makeStagingFolder();
        if (!staging) {
            finishCheck(QStringLiteral("The update could not be unpacked: no folder for it beside Plim."), userInitiated,
                true);
            return;
        }
        // Digest and unpacking read the whole archive: off the main thread.
        std::weak_ptr<bool> alive = m_alive;
        // The background task uses this reference instead of `m_scheduler`, as the updater may be
        // destroyed while it runs.
        Scheduler& scheduler = m_scheduler;
        m_scheduler.postBackground([this, alive, &scheduler, folder, offer, staging = *staging, userInitiated] {
            const QString archive = folder->filePath(QStringLiteral("update.tar.gz"));
            const std::optional<QString> fault = UpdatePackage::verifyAndUnpack(archive, offer, staging);
            if (fault) {
                QDir(staging).removeRecursively();
            }
            // The flag is tested on the main thread, where the updater also lives, so it cannot be
            // destroyed between the test and the use of its members.
            scheduler.main().post([this, alive, offer, staging, fault, userInitiated] {
                if (!alive.lock() || !*alive.lock()) {
                    return;
                }
                if (fault) {
                    finishCheck(*fault, userInitiated, true);
                    return;
                }
                // A newer update replaces one still waiting, whose unpacked files would otherwise
                // stay on disk.
                if (m_pending && !m_pending->installed) {
                    QDir(m_pending->staging).removeRecursively();
                }
                m_pending = std::make_unique<Pending>(Pending { offer.item, staging });
                m_log.notice(QStringLiteral("update %1 is ready to install").arg(offer.item.versionString));
                m_checking = false;
                setCanCheck(true);
                if (m_delegate) {
                    m_delegate->updateWillInstallOnQuit(offer.item, [this](const QString& v) { return installNow(v); });
                }
            });
        });
    });
}

void LinuxUpdater::finishCheck(const QString& message, bool userInitiated, bool failed)
{
    // The check is closed before anyone is told, so a delegate or hook may start a new one
    // straight away.
    m_checking = false;
    setCanCheck(true);
    if (failed) {
        m_log.error(message);
        if (m_delegate) {
            m_delegate->updateCycleAborted(message);
        }
    }
    if (userInitiated && !message.isEmpty() && m_hooks.tell) {
        m_hooks.tell(message);
    }
}

bool LinuxUpdater::installNow(const QString& expectedDisplayVersion)
{
    // The caller names the version it showed. If another has taken its place since then, nothing
    // is installed.
    if (!m_pending || m_pending->installed || m_pending->item.displayVersion != expectedDisplayVersion) {
        return false;
    }
    // On failure `installed` stays false, so the update keeps waiting and is tried again at quit.
    if (const auto fault = m_configuration.install->install(m_pending->staging, m_pending->item.versionString)) {
        m_log.error(*fault);
        if (m_hooks.tell) {
            m_hooks.tell(*fault);
        }
        return false;
    }
    // This must be set before the quit hook runs: quitting leads to `installAtQuit`, which would
    // otherwise install the same update again.
    m_pending->installed = true;
    m_log.notice(QStringLiteral("update %1 installed; starting it").arg(m_pending->item.versionString));
    if (m_hooks.relaunch) {
        m_hooks.relaunch(m_configuration.install->launcher());
    }
    if (m_hooks.quit) {
        m_hooks.quit();
    }
    return true;
}

void LinuxUpdater::installAtQuit()
{
    if (!m_pending || m_pending->installed || !m_configuration.install) {
        return;
    }
    if (const auto fault = m_configuration.install->install(m_pending->staging, m_pending->item.versionString)) {
        // At quit a failure is only logged; the `tell` hook is not used.
        m_log.error(*fault);
        return;
    }
    m_pending->installed = true;
    m_log.notice(QStringLiteral("update %1 installed at quit").arg(m_pending->item.versionString));
}

} // namespace plim
