#include "app/control/AppEnvironment.h"

#include "app/control/Relaunch.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "model/CoordinateSpace.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/EventSystem.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"
#include "platform/Workspace.h"
#include "search/TextRecognizer.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace plim {

namespace {

// Where the scroll tap notes the devices it changed: the per-user runtime folder, which lives as
// long as the user's session, like the changes themselves.
QString scrollRecordFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || QDir::isRelativePath(runtime)) {
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return runtime + QStringLiteral("/Plim");
}

} // namespace

// Lets the actors' callbacks reach the container's services only while it exists: the container
// closes the gate before its services go, waiting for a callback that is running on an actor's
// queue at that moment.
struct AppEnvironment::ActorGate {
    std::mutex mutex;
    bool open = true;
};

AppEnvironment::AppEnvironment(
    const Platform& platform, EffectsEnvironment& effects, AccessibilitySwitches& switches, Options options)
    : m_platform(platform)
    , m_effects(effects)
    , m_switches(switches)
    , m_log(platform.log, QStringLiteral("app"))
    , m_programPath(std::move(options.programPath))
    , m_paths(AppPaths::makeDefault())
    , m_database(AppDatabase::open(m_paths, platform.log))
    , m_assetStore(m_paths, platform.clock)
    , m_repository(m_database)
    , m_search(m_repository, FTSQueryBuilder { 16, 64, true })
    , m_ocr(std::make_unique<OCRIndexer>(m_repository, m_assetStore, platform.scheduler, platform.log,
          ocrJobs, std::nullopt, std::move(options.recognizer)))
    , m_ingestor(std::make_unique<ClipIngestor>(platform.scheduler, platform.log, m_repository, m_assetStore,
          RepresentationDecoder { 1'000'000, 262'144 }))
    , m_excludedApps(platform.defaults)
    , m_retention(
          m_repository, m_assetStore, platform.defaults, platform.scheduler, platform.clock, platform.log)
    , m_permissions(platform.permissions)
    , m_monitor(platform.pasteboard, m_excludedApps, platform.workspace, platform.scheduler, platform.clock,
          platform.log, pollInterval)
    , m_writer(platform.pasteboard, m_assetStore)
    , m_formatter { ContextFormatter::Markers::context, 600, 500, 8192 }
    , m_scrollStore(platform.defaults)
    , m_scrollTap(platform.pointerDevices, platform.scheduler, platform.log, scrollRecordFolder(),
          m_scrollStore.load())
    , m_halo(effects)
    , m_toast(effects)
    , m_historyNotices([this](const QString& message) {
        m_toast.show(message, ToastOverlay::Style::warning, pointerScreenLocation());
    })
    , m_selectionFlash(effects)
    , m_loginItem(XdgAutostartLoginItem::makeDefault(m_programPath))
    , m_settings(platform.defaults, platform.log, m_loginItem, m_programPath,
          [this] {
              // A count that cannot be read counts as no clips.
              try {
                  return m_repository.count() > 0;
              } catch (const std::exception&) {
                  return false;
              }
          })
    , m_hotkeys(m_settings, platform.hotKeys, platform.scheduler)
    , m_twoStepPaster(m_writer, m_settings, platform)
    , m_thumbnails(platform.scheduler)
    , m_gate(std::make_shared<ActorGate>())
    , m_self(std::make_shared<AppEnvironment*>(this))
{
    // Whoever stores the preferences (the settings window, the menu bar), every view of them
    // hears of it, so no editor keeps showing an older copy.
    connect(&platform.defaults, &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(ScrollPreferencesStore::defaultsKey)) {
            emit scrollPreferencesChanged();
        }
    });
    // A plim wraps its context in the markers the user chose, the same the settings window's
    // preview shows, from the next plim on.
    const auto followMarkers = [this] { m_formatter.markers = m_settings.markers(); };
    followMarkers();
    connect(&m_settings, &AppSettings::markerStyleChanged, this, followMarkers);
    connect(&m_settings, &AppSettings::customOpenMarkerChanged, this, followMarkers);
    connect(&m_settings, &AppSettings::customCloseMarkerChanged, this, followMarkers);
}

void AppEnvironment::setScrollPreferences(const ScrollPreferences& preferences)
{
    m_scrollStore.save(preferences);
    m_scrollTap.setPreferences(preferences);
}

AppEnvironment::~AppEnvironment()
{
    m_self.reset();
    {
        std::lock_guard lock(m_gate->mutex);
        m_gate->open = false;
    }
    // The ingestor's callbacks reach the indexer and the retention service: the ingestor goes
    // first, then the indexer, while everything they use still exists.
    m_ingestor.reset();
    m_ocr.reset();
}

void AppEnvironment::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    m_thumbnails.setAssetStore(&m_assetStore);
    m_assetStore.sweepTmp(temporaryMediaAge);

    m_writer.setOnSelfWrite([this](std::int64_t changeCount) { m_monitor.markSelfWrite(changeCount); });
    ClipIngestor* ingestor = m_ingestor.get();
    if (!m_database.isReadOnly()) {
        m_fullTextRebuild = std::make_unique<FullTextRebuild>(m_database.writer(), m_platform.log);
    }
    if (m_database.isReadOnly()) {
        // The history can be read and searched, but nothing goes into it or leaves it: a copy
        // tells the user why it was not kept, once.
        const HistoryNotices::Kind why
            = m_database.isDiskFull() ? HistoryNotices::Kind::diskFull : HistoryNotices::Kind::readOnlyDisk;
        m_monitor.setOnCapture([this, why](const PasteboardSnapshot&) { m_historyNotices.report(why); });
    } else {
        m_monitor.setOnCapture(
            [ingestor](const PasteboardSnapshot& snapshot) { ingestor->ingest(snapshot, std::nullopt); });
    }
    m_monitor.setOnSkip([this](PasteboardMonitor::SkipReason reason) { m_historyNotices.report(reason); });
    if (const std::optional<QString>& aside = m_database.damagedFileSetAside()) {
        m_toast.show(QStringLiteral("The history was damaged, so Plim started a new one. The old one is kept as "
                                    "\"%1\".")
                         .arg(*aside),
            ToastOverlay::Style::warning, pointerScreenLocation());
    }

    const std::weak_ptr<AppEnvironment*> weak = m_self;
    Scheduler& scheduler = m_platform.scheduler;
    OCRIndexer* ocr = m_ocr.get();
    RetentionService* retention = &m_retention;
    const std::shared_ptr<ActorGate> gate = m_gate;
    m_ingestor->setCallbacks(ClipIngestor::Callbacks {
        .onImageClipInserted =
            [gate, ocr](std::int64_t clipID) {
                std::lock_guard lock(gate->mutex);
                if (gate->open) {
                    ocr->enqueue(clipID);
                }
            },
        .onStored =
            [weak, &scheduler](std::int64_t) {
                scheduler.main().post([weak] {
                    if (const auto self = weak.lock()) {
                        (*self)->postHistoryDidChange();
                    }
                });
            },
        .isOverMediaQuota =
            [gate, retention] {
                std::lock_guard lock(gate->mutex);
                return gate->open && retention->isOverMediaLimit();
            },
        .onSkipped =
            [weak, &scheduler](const ClipIngestor::Outcome& outcome) {
                scheduler.main().post([weak, outcome] {
                    if (const auto self = weak.lock()) {
                        (*self)->m_historyNotices.report(outcome);
                    }
                });
            },
    });
    m_ocr->setOnComplete([weak, &scheduler](std::int64_t, OCRStatus) {
        scheduler.main().post([weak] {
            if (const auto self = weak.lock()) {
                (*self)->postHistoryDidChange();
            }
        });
    });
    if (!m_database.isReadOnly()) {
        m_ocr->enqueueBacklog(ocrBacklogLimit);
        m_retention.startPeriodic(pruneInterval);
    }

    connect(&m_settings, &AppSettings::historyConsentChanged, this, [this] { applyHistoryRecording(); });
    connect(&m_settings, &AppSettings::historyPausedChanged, this, [this] { applyHistoryRecording(); });
    applyHistoryRecording(true);

    connect(
        &m_settings, &AppSettings::showCursorHaloChanged, this, [this](bool on) { m_halo.setEnabled(on); });
    m_halo.setEnabled(m_settings.showCursorHalo());

    m_scrollTap.setOnStatusChange([weak](const ScrollEventTapStatus& status) {
        if (const auto self = weak.lock()) {
            AppEnvironment* environment = *self;
            environment->m_scrollStatus = status;
            emit environment->scrollStatusChanged();
        }
    });
    m_scrollTap.restoreAfterCrash();
    if (m_scrollStore.load().isEnabled) {
        m_scrollTap.start();
    }
}

void AppEnvironment::applyHistoryRecording(bool atLaunch)
{
    if (m_shutDown) {
        return;
    }
    const bool keep = isKeep(m_settings.historyConsent());
    m_monitor.setPaused(!keep || m_settings.historyPaused());
    if (keep && atLaunch) {
        m_monitor.startAtLaunch();
    } else if (keep) {
        m_monitor.start();
    } else {
        m_monitor.stop();
    }
}

void AppEnvironment::shutdown()
{
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    m_monitor.stop();
    m_twoStepPaster.cancel();
    m_scrollTap.stop();
    m_retention.stop();
}

void AppEnvironment::postHistoryDidChange()
{
    emit historyDidChange();
}

Point AppEnvironment::pointerScreenLocation() const
{
    const std::optional<Point> location = m_platform.eventSystem.pointerLocation();
    if (!location) {
        return Point { 0, 0 };
    }
    return toScreenSpace(*location, m_platform.screens.firstScreenHeight());
}

void AppEnvironment::deleteClip(std::int64_t id)
{
    removeFromHistory([this, id] { return m_repository.deleteClip(id); }, QStringLiteral("delete failed: %1"),
        QStringLiteral("Couldn't delete item"));
}

void AppEnvironment::clearHistory(ClipRepository::PinnedClips pinned)
{
    removeFromHistory([this, pinned] { return m_repository.deleteAll(pinned); },
        QStringLiteral("clear failed: %1"), QStringLiteral("Couldn't clear history"));
}

void AppEnvironment::clearHistoryInBackground(ClipRepository::PinnedClips pinned, std::function<void()> done)
{
    const std::weak_ptr<AppEnvironment*> weak = m_self;
    const std::shared_ptr<ActorGate> gate = m_gate;
    ClipRepository* repository = &m_repository;
    AssetStore* assets = &m_assetStore;
    Scheduler& scheduler = m_platform.scheduler;
    scheduler.postBackground([weak, gate, repository, assets, &scheduler, pinned, done = std::move(done)] {
        std::optional<QString> failure;
        {
            // The container waits for this at its end before its services go.
            std::lock_guard lock(gate->mutex);
            if (gate->open) {
                try {
                    const QStringList orphans = repository->deleteAll(pinned);
                    try {
                        assets->removeUnreferenced(orphans, [repository] { return repository->allAssetPaths(); });
                    } catch (const std::exception&) {
                        // Files that cannot go now stay for the next sweep.
                    }
                } catch (const std::exception& error) {
                    failure = QString::fromUtf8(error.what());
                }
            }
        }
        scheduler.main().post([weak, failure, done] {
            if (const auto self = weak.lock()) {
                AppEnvironment* environment = *self;
                if (failure) {
                    environment->m_log.error(QStringLiteral("clear failed: %1").arg(*failure));
                    environment->m_toast.show(QStringLiteral("Couldn't clear history"), ToastOverlay::Style::warning,
                        environment->pointerScreenLocation());
                }
                emit environment->historyDidChange();
            }
            if (done) {
                done();
            }
        });
    });
}

void AppEnvironment::removeFromHistory(
    const std::function<QStringList()>& removeRows, const QString& logLine, const QString& failureToast)
{
    QStringList orphans;
    bool removed = false;
    try {
        orphans = removeRows();
        removed = true;
    } catch (const std::exception& error) {
        m_log.error(logLine.arg(QString::fromUtf8(error.what())));
        m_toast.show(failureToast, ToastOverlay::Style::warning, pointerScreenLocation());
    }
    if (removed) {
        // A copy of the same picture may be on its way in: the store asks again, under the
        // pictures' locks, which files a row still names.
        try {
            m_assetStore.removeUnreferenced(orphans, [this] { return m_repository.allAssetPaths(); });
        } catch (const std::exception&) {
            // Files that cannot go now stay for the next sweep.
        }
    }
    // Listeners refresh after every attempt, also a failed one, so a view never shows rows that
    // a half-done delete removed.
    emit historyDidChange();
}

void AppEnvironment::relaunchApp()
{
    const ProcessId self = m_platform.workspace.currentProcessIdentifier();
    if (m_programPath.isEmpty() || !Relaunch::start(m_programPath, self)) {
        m_log.error(QStringLiteral("relaunch failed"));
        m_platform.workspace.beep();
        return;
    }
    QCoreApplication::quit();
}

} // namespace plim
