#include "security/RetentionService.h"

#include "model/JsonReader.h"
#include "model/JsonWriter.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "storage/AssetStore.h"

#include <QFileInfo>

#include <cmath>
#include <exception>

namespace plim {

namespace {

QString key()
{
    return QString::fromLatin1(RetentionService::defaultsKey);
}

} // namespace

RetentionService::RetentionService(const ClipRepository& repository, const AssetStore& assetStore,
    Defaults& defaults, Scheduler& scheduler, const Clock& clock, Log& log)
    : m_repository(repository)
    , m_assetStore(assetStore)
    , m_defaults(defaults)
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_log(log, QStringLiteral("retention"))
    , m_policy(readPolicy(defaults))
    , m_queue(scheduler.makeSerialQueue(QStringLiteral("app.plim.Plim.retention")))
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    m_defaultsConnection
        = QObject::connect(&m_defaults, &Defaults::changed, [this](const QString& changedKey) {
              if (changedKey == key()) {
                  reloadPolicy();
              }
          });
}

RetentionService::~RetentionService()
{
    QObject::disconnect(m_defaultsConnection);
    stop();
    // Going first, the queue drops what is still queued and waits for a task in progress, which
    // may still use every other member.
    m_queue.reset();
}

bool RetentionService::isUsable(const RetentionPolicy& policy)
{
    return policy.maxAgeDays >= 1 && policy.maxUnpinnedCount >= 1 && policy.maxMediaBytes > 0;
}

RetentionPolicy RetentionService::readPolicy(const Defaults& defaults)
{
    const std::optional<QByteArray> data = defaults.dataValue(key());
    if (!data) {
        return RetentionPolicy::defaultPolicy();
    }
    try {
        const RetentionPolicy policy = RetentionPolicy::fromJson(JsonReader::parseBytes(*data));
        return isUsable(policy) ? policy : RetentionPolicy::defaultPolicy();
    } catch (const std::exception&) {
        return RetentionPolicy::defaultPolicy();
    }
}

void RetentionService::reloadPolicy()
{
    const RetentionPolicy policy = readPolicy(m_defaults);
    const std::lock_guard lock(m_policyMutex);
    m_policy = policy;
}

RetentionPolicy RetentionService::policy() const
{
    const std::lock_guard lock(m_policyMutex);
    return m_policy;
}

void RetentionService::setPolicy(const RetentionPolicy& policy)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    QByteArray data;
    try {
        data = JsonWriter::writeBytes(policy.toJson());
    } catch (const std::exception&) {
        return; // the stored policy stays as it was
    }
    m_defaults.set(key(), data); // the change signal brings the policy in force up to date
}

void RetentionService::prune(Date now, PruneCompletion completion)
{
    m_queue->post([this, now, completion = std::move(completion)] {
        ClipRepository::PruneResult result = pruneOnQueue(now);
        if (completion) {
            m_scheduler.main().post([completion, result = std::move(result)] { completion(result); });
        }
    });
}

void RetentionService::sweepOrphans(SweepCompletion completion)
{
    m_queue->post([this, completion = std::move(completion)] {
        const int removed = sweepOnQueue();
        if (completion) {
            m_scheduler.main().post([completion, removed] { completion(removed); });
        }
    });
}

ClipRepository::PruneResult RetentionService::pruneOnQueue(Date now)
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    ClipRepository::PruneResult result;
    try {
        result = m_repository.prune(policy(), now);
    } catch (const std::exception& error) {
        m_log.error(QStringLiteral("Prune failed: %1").arg(QString::fromUtf8(error.what())));
        return {};
    }
    removeOrphans(result.orphanedAssetPaths);
    if (!result.deletedClipIDs.empty()) {
        m_log.info(QStringLiteral("Pruned %1 clips, %2 files")
                       .arg(qlonglong(result.deletedClipIDs.size()))
                       .arg(qlonglong(result.orphanedAssetPaths.size())));
    }
    return result;
}

void RetentionService::removeOrphans(const QStringList& paths)
{
    if (paths.isEmpty()) {
        return;
    }
    // The prune's transaction found these paths unreferenced, but an ingestion of the same
    // content may name one of them again; the store asks once more under the contents' locks,
    // and leaves everything to a later sweep when that read fails.
    AssetStore::Removal removal;
    try {
        removal = m_assetStore.removeUnreferenced(paths, [this] { return m_repository.allAssetPaths(); });
    } catch (const std::exception& error) {
        m_log.error(QStringLiteral("Failed to remove asset: %1").arg(QString::fromUtf8(error.what())));
        return;
    }
    for (const QString& failure : std::as_const(removal.failures)) {
        m_log.error(QStringLiteral("Failed to remove asset: %1").arg(failure));
    }
}

int RetentionService::sweepOnQueue()
{
    PLIM_ASSERT_ON_QUEUE(*m_queue);
    m_assetStore.sweepTmp(temporaryFileAge);

    const Date now = m_clock.now();
    QStringList candidates;
    for (const QString& path : m_assetStore.allRelativePaths()) {
        if (isOldEnoughToSweep(path, now)) {
            candidates.append(path);
        }
    }
    if (candidates.isEmpty()) {
        return 0;
    }
    // Under the contents' locks the store reads the names the database holds and each file's
    // date again: an ingestion may have stored one of them anew (which dates it now) and be
    // about to write its row. A file that cannot go now is tried again at the next sweep.
    try {
        return m_assetStore
            .removeUnreferenced(
                candidates, [this] { return m_repository.allAssetPaths(); },
                now.addingSeconds(-orphanGraceSeconds))
            .removed;
    } catch (const std::exception&) {
        return 0;
    }
}

bool RetentionService::isOldEnoughToSweep(const QString& relativePath, Date now) const
{
    try {
        const QFileInfo info(m_assetStore.url(relativePath));
        const QDateTime modified = info.lastModified();
        if (!modified.isValid()) {
            return false; // gone already, or unreadable: nothing to do now
        }
        return now.secondsSince(Date::fromQDateTime(modified)) > orphanGraceSeconds;
    } catch (const std::exception&) {
        return false;
    }
}

bool RetentionService::isOverMediaLimit() const
{
    std::int64_t bytes = 0;
    try {
        bytes = m_repository.totalAssetBytes();
    } catch (const std::exception&) {
        bytes = 0;
    }
    return bytes >= policy().maxMediaBytes;
}

void RetentionService::startPeriodic(double interval)
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    Q_ASSERT(std::isfinite(interval) && interval > 0);
    stop();
    m_firstPass = m_queue->postAfter(0, [this] { periodicPass(); });
    // Pruning is no hurry: let the system put the wake-up off by up to a tenth of the interval.
    m_repeatingPass = m_queue->repeat(interval, interval / 10, [this] { periodicPass(); });
}

void RetentionService::stop()
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    m_firstPass.cancel();
    m_repeatingPass.cancel();
    m_firstPass = {};
    m_repeatingPass = {};
}

void RetentionService::periodicPass()
{
    pruneOnQueue(m_clock.now());
    sweepOnQueue();
}

} // namespace plim
