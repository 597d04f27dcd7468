#pragma once

#include "app/control/HistoryNotices.h"
#include "app/control/TwoStepPaster.h"
#include "app/foundation/AppSettings.h"
#include "app/foundation/HotkeyManager.h"
#include "app/foundation/ThumbnailLoader.h"
#include "app/foundation/XdgAutostartLoginItem.h"
#include "clipboard/ClipIngestor.h"
#include "clipboard/PasteboardMonitor.h"
#include "clipboard/PasteboardWriter.h"
#include "effects/CursorHalo.h"
#include "effects/SelectionRingFlash.h"
#include "effects/ToastOverlay.h"
#include "model/AppPaths.h"
#include "mouse/ScrollEventTap.h"
#include "mouse/ScrollPreferencesStore.h"
#include "platform/Log.h"
#include "platform/Platform.h"
#include "search/OCRIndexer.h"
#include "search/SearchService.h"
#include "security/ExcludedApps.h"
#include "security/PermissionManager.h"
#include "security/RetentionService.h"
#include "sources/ContextFormatter.h"
#include "storage/AppDatabase.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"
#include "storage/FullTextRebuild.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <cstdint>
#include <memory>

namespace plim {

class AccessibilitySwitches;
class TextRecognizer;
struct EffectsEnvironment;

// The program's one service container. It builds every service in a fixed order when it is made
// (only the data folder and the history database may fail), wires them together at start(),
// and owns them for the life of the process. Controllers are handed the container and read the
// services they need from it.
//
// Built: services exist, nothing runs. Started: the pasteboard monitor polls while the history
// consent is keep (skipping every change while history is paused), pictures waiting for text
// recognition are queued, the history is pruned every hour, and copies the history could not
// keep are told to the user once per kind of failure (HistoryNotices). Shut down at quit.
//
// The capture side (the reads of other applications, the PDF adapter, context builder, region
// capture and capture coordinator) is built over the container by CaptureControllers, which the
// delegate makes once the container has started. The permission guide lives with the windows
// (onboarding): launch hands its route to setPermissionGuide, and everything that meets a missing
// permission opens it through permissionGuide(); before that, the route does nothing.
//
// Scroll reversal: start() puts back the devices an earlier run left reversed, then starts the
// scroll tap when the stored preferences have it on; shutdown() stops it, which puts the devices
// back. Whoever changes the preferences saves them through scrollStore() and hands them to
// scrollTap().setPreferences; scrollStatus() mirrors the tap's status.
//
// Main thread: construction, start, shutdown, deleteClip, clearHistory and the signals. The
// facilities, the effects environment and the switches must outlive the container.
class AppEnvironment final : public QObject {
    Q_OBJECT
public:
    static constexpr double pollInterval = 0.4;
    static constexpr int ocrJobs = 2;
    static constexpr int ocrBacklogLimit = 200;
    static constexpr double pruneInterval = 3600;
    static constexpr double temporaryMediaAge = 3600;

    struct Options {
        // Where the program runs from: the login item starts it, a relaunch starts it again.
        QString programPath;
        // The text recognizer of the indexer; none: the program's own (Tesseract).
        std::unique_ptr<TextRecognizer> recognizer;
    };

    // Throws AppPathsError, AtomicFileError or DatabaseError (all plim::Error) when the data
    // folder or the database cannot be opened; nothing else is built then.
    AppEnvironment(const Platform& platform, EffectsEnvironment& effects, AccessibilitySwitches& switches,
        Options options);
    ~AppEnvironment() override;
    AppEnvironment(const AppEnvironment&) = delete;
    AppEnvironment& operator=(const AppEnvironment&) = delete;

    // Once, right after construction.
    void start();
    // Once, at quit: stops polling and pruning and ends a pending two-step paste.
    void shutdown();

    // Deletes the clip and the files no other clip names. A failure shows "Couldn't delete item";
    // historyDidChange is emitted in every case, so views reload.
    void deleteClip(std::int64_t id);
    // The same for the whole history (with or without the pinned clips): "Couldn't clear history".
    void clearHistory(ClipRepository::PinnedClips pinned);
    // The same off the main thread, so a window stays responsive however large the history is;
    // the failure toast, historyDidChange and then `done` follow on the main thread (`done` also
    // when the container has gone meanwhile, which it must not touch then).
    void clearHistoryInBackground(ClipRepository::PinnedClips pinned, std::function<void()> done);

    // Starts the program again once this process has ended, then quits; beeps when it cannot.
    void relaunchApp();

    // Where the permission guide is opened and asked whether it is open; whoever sets the route
    // emits permissionGuideOpenChanged as the guide opens and closes.
    struct PermissionGuideRoute {
        // Opens the guide on a permission (none: the first missing one); the completion, when
        // given, hears once how the guide finished (true: the program is about to relaunch).
        std::function<void(std::optional<Permission>, std::function<void(bool)>)> open;
        std::function<bool()> isOpen;
    };
    void setPermissionGuide(PermissionGuideRoute route) { m_permissionGuide = std::move(route); }
    // Opens the guide when a route is set; nothing otherwise.
    void openPermissionGuide(std::optional<Permission> focus, std::function<void(bool)> completion = {}) const
    {
        if (m_permissionGuide.open) {
            m_permissionGuide.open(focus, std::move(completion));
        }
    }
    bool isPermissionGuideOpen() const { return m_permissionGuide.isOpen && m_permissionGuide.isOpen(); }

    const Platform& platform() const { return m_platform; }
    EffectsEnvironment& effects() const { return m_effects; }
    AccessibilitySwitches& switches() const { return m_switches; }
    const AppPaths& paths() const { return m_paths; }
    const AppDatabase& database() const { return m_database; }
    const AssetStore& assetStore() const { return m_assetStore; }
    const ClipRepository& repository() const { return m_repository; }
    const SearchService& search() const { return m_search; }
    OCRIndexer& ocr() { return *m_ocr; }
    ClipIngestor& ingestor() { return *m_ingestor; }
    ExcludedApps& excludedApps() { return m_excludedApps; }
    RetentionService& retention() { return m_retention; }
    PermissionManager& permissions() { return m_permissions; }
    PasteboardMonitor& monitor() { return m_monitor; }
    PasteboardWriter& writer() { return m_writer; }
    // Its markers follow the marker setting; its limits never change. Main thread.
    const ContextFormatter& formatter() const { return m_formatter; }
    CursorHalo& halo() { return m_halo; }
    ToastOverlay& toast() { return m_toast; }
    HistoryNotices& historyNotices() { return m_historyNotices; }
    SelectionRingFlash& selectionFlash() { return m_selectionFlash; }
    AppSettings& settings() { return m_settings; }
    HotkeyManager& hotkeys() { return m_hotkeys; }
    TwoStepPaster& twoStepPaster() { return m_twoStepPaster; }
    ThumbnailLoader& thumbnails() { return m_thumbnails; }
    const ScrollPreferencesStore& scrollStore() const { return m_scrollStore; }
    ScrollEventTap& scrollTap() { return m_scrollTap; }
    // The one copy of the scroll preferences every editor shows: the stored ones, announced by
    // scrollPreferencesChanged whenever they are stored, by whichever editor.
    ScrollPreferences scrollPreferences() const { return m_scrollStore.load(); }
    // Stores the preferences and hands them to the scroll tap, which starts or stops itself.
    void setScrollPreferences(const ScrollPreferences& preferences);
    // The scroll tap's status, `stopped` until start(); each change arrives a turn of the main
    // loop after the tap made it, and is announced by scrollStatusChanged.
    const ScrollEventTapStatus& scrollStatus() const { return m_scrollStatus; }
    bool isStarted() const { return m_started; }

    // The pointer, in the screen space, for a toast; the origin when it cannot be read.
    Point pointerScreenLocation() const;

signals:
    // The stored history changed: a clip was stored, a recognition finished, a delete or clear
    // ran (also when it failed). Emitted on the main thread.
    void historyDidChange();
    // scrollStatus() changed. Emitted on the main thread.
    void scrollStatusChanged();
    // The stored scroll preferences changed. Emitted on the main thread.
    void scrollPreferencesChanged();
    // The permission guide opened (true) or closed. Emitted on the main thread.
    void permissionGuideOpenChanged(bool open);

private:
    void removeFromHistory(
        const std::function<QStringList()>& removeRows, const QString& logLine, const QString& failureToast);
    // Starts or stops recording by the consent and the pause. `atLaunch` as the program starts,
    // with the consent given before: a copy made while it was still starting is kept too.
    void applyHistoryRecording(bool atLaunch = false);
    void postHistoryDidChange();

    Platform m_platform;
    EffectsEnvironment& m_effects;
    AccessibilitySwitches& m_switches;
    Logger m_log;
    QString m_programPath;
    AppPaths m_paths;
    AppDatabase m_database;
    // Reindexes the full-text table in the background when a migration asked for it; stopped
    // before the database goes.
    std::unique_ptr<FullTextRebuild> m_fullTextRebuild;
    AssetStore m_assetStore;
    ClipRepository m_repository;
    SearchService m_search;
    std::unique_ptr<OCRIndexer> m_ocr;
    std::unique_ptr<ClipIngestor> m_ingestor;
    ExcludedApps m_excludedApps;
    RetentionService m_retention;
    PermissionManager m_permissions;
    PasteboardMonitor m_monitor;
    PasteboardWriter m_writer;
    ContextFormatter m_formatter;
    ScrollPreferencesStore m_scrollStore;
    ScrollEventTap m_scrollTap;
    ScrollEventTapStatus m_scrollStatus = ScrollEventTapStatus::stopped();
    CursorHalo m_halo;
    ToastOverlay m_toast;
    HistoryNotices m_historyNotices;
    SelectionRingFlash m_selectionFlash;
    XdgAutostartLoginItem m_loginItem;
    AppSettings m_settings;
    HotkeyManager m_hotkeys;
    TwoStepPaster m_twoStepPaster;
    ThumbnailLoader m_thumbnails;
    PermissionGuideRoute m_permissionGuide;
    bool m_started = false;
    bool m_shutDown = false;
    struct ActorGate;
    std::shared_ptr<ActorGate> m_gate;
    // Work posted from the actors' queues checks this before touching the container.
    std::shared_ptr<AppEnvironment*> m_self;
};

} // namespace plim
