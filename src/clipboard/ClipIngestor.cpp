/*
 * Turns pasteboard snapshots and captures without a picture into clips in the history. Public
 * calls wrap their work in a closure and pass it to enqueue, which runs it on the core's serial
 * queue; there the input is decoded, picture files are written and persist inserts the row and
 * fires the callbacks. The result travels back as an Outcome, first through report and then to the
 * caller's completion on the main queue. Files go to disk before the row exists, so the paths of
 * new files are carried along to persist, which removes them if the insert fails.
 */
#include "clipboard/ClipIngestor.h"

#include "clipboard/UrlText.h"
#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/WorkGate.h"
#include "storage/AssetStore.h"
#include "storage/ClipRepository.h"
#include "storage/DatabaseError.h"
#include "storage/ThumbnailGenerator.h"

#include <QUuid>

#include <cerrno>
#include <exception>

namespace plim {

const QString ClipIngestor::unsupportedContent = QStringLiteral("Unsupported content");
const QString ClipIngestor::tooLargeToRetain = QStringLiteral("Too large to retain");
const QString ClipIngestor::mediaLimitReached = QStringLiteral("Media storage limit reached");
const QString ClipIngestor::couldNotSaveImage = QStringLiteral("Could not save image");
const QString ClipIngestor::databaseError = QStringLiteral("Database error");

namespace {

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

// The order of the list is the order of preference. Only absence passes a value over: a present
// but empty string wins, so { "", "Inbox" } gives the empty string.
template <typename T> std::optional<T> firstPresent(std::initializer_list<std::optional<T>> values)
{
    for (const auto& value : values) {
        if (value) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<QString> absoluteStringOf(const std::optional<QUrl>& url)
{
    return url ? std::optional<QString>(absoluteString(*url)) : std::nullopt;
}

} // namespace

// Everything the queued work touches; shared with that work so a call already running finishes
// safely even while the ingestor is being destroyed.
struct ClipIngestor::Core {
    Core(Scheduler& scheduler, Log& log, const ClipRepository& repository, const AssetStore& assetStore,
        RepresentationDecoder decoder)
        : queue(scheduler.makeSerialQueue(QStringLiteral("app.plim.Plim.ingest")))
        , repository(repository)
        , assetStore(assetStore)
        , decoder(decoder)
        , log(log, QStringLiteral("ingest"))
    {
    }

    Outcome ingest(const PasteboardSnapshot& snapshot, const std::optional<SourceContext>& context);
    // Logs a skipped outcome and hands it on; a stored one passes by.
    void report(const Outcome& outcome);
    Outcome ingestCapture(const ContextItem& item, const QString& contextText);
    Outcome persist(const NewClip& clip, const QStringList& writtenPaths);

    std::shared_ptr<SerialQueue> queue;
    const ClipRepository& repository;
    const AssetStore& assetStore;
    const RepresentationDecoder decoder;
    Logger log;
    // Read and replaced on the queue alone, setCallbacks posting its change there, so no lock is
    // needed.
    Callbacks callbacks;
};

ClipIngestor::Outcome ClipIngestor::Core::ingest(
    const PasteboardSnapshot& snapshot, const std::optional<SourceContext>& context)
{
    PLIM_ASSERT_ON_QUEUE(*queue);
    RepresentationDecoder::DecodedClip decoded;
    try {
        decoded = decoder.decode(snapshot);
    } catch (const RepresentationDecoder::DecodeError& error) {
        // A decode failure ends the call before any file is written, so there is nothing to clean
        // up. Only tooLarge has a reason of its own; other decode errors, and other standard
        // exceptions below, share one.
        return Outcome::skipped(error.kind() == RepresentationDecoder::DecodeErrorKind::tooLarge
                ? tooLargeToRetain
                : unsupportedContent);
    } catch (const std::exception&) {
        return Outcome::skipped(unsupportedContent);
    }

    ClipStructuredPayload payload;
    payload.version = ClipStructuredPayload::currentVersion;
    payload.pasteboardTypes = decoded.pasteboardTypes;
    // Both lists are filled in step, so the same index in each means the same file.
    if (!decoded.fileURLs.isEmpty()) {
        QStringList urls;
        QStringList names;
        for (const QUrl& file : decoded.fileURLs) {
            urls.append(absoluteString(file));
            names.append(lastPathComponent(file));
        }
        payload.fileURLs = urls;
        payload.fileNames = names;
    }
    payload.html = decoded.html;
    payload.context = context;

    QStringList written;
    QList<NewClipAsset> assets;
    // Held until the clip's row names the picture's files (persist, below): a delete of the same
    // picture meanwhile would otherwise remove files that the new row needs.
    AssetStore::ContentLock pictureFiles;
    if (decoded.image) {
        const RepresentationDecoder::DecodedClip::Image& image = *decoded.image;
        // Asked before the first write, so a refusal leaves no file behind. A copy without a
        // picture does not come this way and is not held back by the quota.
        if (callbacks.isOverMediaQuota && callbacks.isOverMediaQuota()) {
            return Outcome::skipped(mediaLimitReached);
        }
        AssetStore::StoredAsset original;
        try {
            original = assetStore.storeOriginal(image.data, image.fileExtension, pictureFiles);
        } catch (const std::exception& error) {
            log.error(QStringLiteral("Asset write failed: %1").arg(describe(error)));
            return Outcome::skipped(couldNotSaveImage, isStorageFull(error));
        }
        // Only a file that this call created goes on the list. One that was already there may
        // belong to another clip, and persist would delete it if the insert failed.
        if (!original.wasAlreadyPresent) {
            written.append(original.relativePath);
        }
        // A picture whose size cannot be read is still kept; its width and height are then absent.
        const std::optional<ThumbnailGenerator::ImageInfo> info = ThumbnailGenerator::imageInfo(image.data);
        assets.append(NewClipAsset { ClipAsset::Role::original, image.mimeType, original.relativePath,
            original.contentHash, original.byteSize,
            info ? std::optional<std::int64_t>(info->pixelWidth) : std::nullopt,
            info ? std::optional<std::int64_t>(info->pixelHeight) : std::nullopt });
        payload.originalTypeIdentifier = image.typeIdentifier;

        // When no thumbnail can be made, the clip goes on with the original alone. A thumbnail
        // that was made but cannot be written ends the call instead.
        if (const std::optional<ThumbnailGenerator::Thumbnail> thumbnail
            = ThumbnailGenerator::thumbnail(image.data, thumbnailMaxPixelSize, thumbnailQuality)) {
            AssetStore::StoredAsset stored;
            try {
                stored = assetStore.storeThumbnail(
                    thumbnail->jpegData, original.contentHash, QStringLiteral("jpg"));
            } catch (const std::exception& error) {
                // The original stays; the retention sweep removes files no clip refers to.
                log.error(QStringLiteral("Asset write failed: %1").arg(describe(error)));
                return Outcome::skipped(couldNotSaveImage, isStorageFull(error));
            }
            if (!stored.wasAlreadyPresent) {
                written.append(stored.relativePath);
            }
            assets.append(
                NewClipAsset { ClipAsset::Role::thumbnail, QStringLiteral("image/jpeg"), stored.relativePath,
                    stored.contentHash, stored.byteSize, thumbnail->pixelWidth, thumbnail->pixelHeight });
        }
    }

    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = decoded.kind;
    // The context's application wins when it names one; otherwise the application noted in the
    // snapshot stands in.
    clip.sourceBundle
        = context && context->bundleIdentifier ? context->bundleIdentifier : snapshot.frontmostBundleID;
    // From the most specific name to the least: with no document title and a window title of
    // "Inbox", the clip is titled "Inbox". Without a context only the application's name is left.
    clip.sourceTitle = context ? firstPresent({ context->documentTitle, context->windowTitle,
                           context->appName, snapshot.frontmostAppName })
                               : snapshot.frontmostAppName;
    // The address of the place copied from goes before an address found in the copied content.
    clip.sourceURL = context && context->url ? absoluteStringOf(context->url) : absoluteStringOf(decoded.url);
    clip.textContent = decoded.text;
    clip.selector = context ? context->elementSelector : std::nullopt;
    clip.structured = payload;
    clip.contentHash = decoded.contentHash;
    clip.copiedAt = snapshot.capturedAt;
    // This status is also what persist looks at when it decides whether to call
    // onImageClipInserted.
    clip.ocrStatus = decoded.image ? OCRStatus::pending : OCRStatus::none;
    clip.assets = assets;
    // pictureFiles is still in scope during this call, so its lock is let go only after the insert
    // has succeeded or failed.
    return persist(clip, written);
}

ClipIngestor::Outcome ClipIngestor::Core::ingestCapture(const ContextItem& item, const QString& contextText)
{
    PLIM_ASSERT_ON_QUEUE(*queue);
    const SourceContext& source = item.source;
    ClipStructuredPayload payload;
    payload.version = ClipStructuredPayload::currentVersion;
    payload.context = source;

    NewClip clip;
    clip.uuid = QUuid::createUuid();
    clip.kind = ClipKind::text;
    clip.sourceBundle = source.bundleIdentifier;
    clip.sourceTitle = firstPresent({ source.documentTitle, source.windowTitle, source.appName });
    clip.sourceURL = absoluteStringOf(source.url ? source.url : source.documentURL);
    // An existing selection is used even when it is empty; only a missing one falls back to the
    // item's plain text. selectedText stays absent in that case, which tells the two apart later.
    clip.textContent = source.selection ? source.selection : item.plainText();
    clip.selectedText = source.selection;
    clip.selector = source.elementSelector;
    clip.pdfPage = source.pdfPage;
    clip.pdfSection = source.pdfSection;
    clip.structured = payload;
    // The hash covers the whole formatted context, not just textContent, so the same selection
    // captured in a different context counts as different content. The prefix keeps the hash apart
    // from one taken over the same bare text.
    clip.contentHash = AssetStore::sha256Hex((QStringLiteral("context:") + contextText).toUtf8());
    clip.copiedAt = item.capturedAt;
    clip.ocrStatus = OCRStatus::none;
    return persist(clip, {});
}

// The last step of all three public calls. It catches standard exceptions from the insert and
// turns them into a skipped outcome, so its callers need no handling of their own.
ClipIngestor::Outcome ClipIngestor::Core::persist(const NewClip& clip, const QStringList& writtenPaths)
{
    PLIM_ASSERT_ON_QUEUE(*queue);
    ClipRepository::InsertOutcome inserted;
    try {
        inserted = repository.insert(clip);
    } catch (const std::exception& error) {
        log.error(QStringLiteral("DB insert failed: %1").arg(describe(error)));
        for (const QString& path : writtenPaths) {
            // The try stands inside the loop so that one file that cannot be removed does not keep
            // the others from being tried.
            try {
                assetStore.remove(path);
            } catch (const std::exception&) {
                // Nothing more to do: the retention sweep removes files no clip refers to.
            }
        }
        return Outcome::skipped(databaseError, isStorageFull(error));
    }

    // The id is that of the clip already in the history. onStored is called for it, but
    // onImageClipInserted is not, so a repeated picture does not ask for text recognition again.
    if (inserted.kind == ClipRepository::InsertOutcome::Kind::deduplicated) {
        if (callbacks.onStored) {
            callbacks.onStored(inserted.id);
        }
        return Outcome::stored(inserted.id, false);
    }
    if (clip.ocrStatus == OCRStatus::pending && callbacks.onImageClipInserted) {
        callbacks.onImageClipInserted(inserted.id);
    }
    if (callbacks.onStored) {
        callbacks.onStored(inserted.id);
    }
    return Outcome::stored(inserted.id, true);
}

void ClipIngestor::Core::report(const Outcome& outcome)
{
    PLIM_ASSERT_ON_QUEUE(*queue);
    if (outcome.kind != Outcome::Kind::skipped) {
        return;
    }
    log.notice(QStringLiteral("Clip skipped: %1%2")
                   .arg(outcome.reason, outcome.storageFull ? QStringLiteral(" (no room left)") : QString()));
    if (callbacks.onSkipped) {
        callbacks.onSkipped(outcome);
    }
}

// The dynamic type picks the test, so the error must arrive as a reference to the object that was
// thrown. A copy made as a plain std::exception would match neither branch and give false.
bool ClipIngestor::isStorageFull(const std::exception& error)
{
    if (const auto* database = dynamic_cast<const DatabaseError*>(&error)) {
        return database->isStorageFull();
    }
    if (const auto* file = dynamic_cast<const AtomicFileError*>(&error)) {
        return file->errorNumber() == ENOSPC || file->errorNumber() == EDQUOT;
    }
    return false;
}

ClipIngestor::ClipIngestor(Scheduler& scheduler, Log& log, const ClipRepository& repository,
    const AssetStore& assetStore, RepresentationDecoder decoder)
    : m_scheduler(scheduler)
    , m_core(std::make_shared<Core>(scheduler, log, repository, assetStore, decoder))
    , m_gate(std::make_shared<WorkGate>())
{
}

ClipIngestor::~ClipIngestor()
{
    // The queue outlives the ingestor, and a task under way reaches the repository, which goes
    // soon after it at quit: none begins from now on, and one under way is waited for.
    m_gate->close();
}

const RepresentationDecoder& ClipIngestor::decoder() const
{
    return m_core->decoder;
}

// The core owns the queue, so the reference must not be kept beyond the ingestor's life.
SerialQueue& ClipIngestor::queue() const
{
    return *m_core->queue;
}

void ClipIngestor::setCallbacks(Callbacks callbacks)
{
    std::weak_ptr<Core> weak = m_core;
    // The task holds the core weakly: a replacement still queued does not keep it alive and does
    // nothing once it has gone. The lambda is mutable so that the callbacks can be moved out of
    // it.
    m_core->queue->post([weak, callbacks = std::move(callbacks)]() mutable {
        if (const std::shared_ptr<Core> core = weak.lock()) {
            PLIM_ASSERT_ON_QUEUE(*core->queue);
            core->callbacks = std::move(callbacks);
        }
    });
}

// The common path of the three public calls. The closure owns its arguments, as it runs after the
// caller has returned.
void ClipIngestor::enqueue(std::function<Outcome(Core&)> work, Completion completion)
{
    std::weak_ptr<Core> weak = m_core;
    Scheduler* scheduler = &m_scheduler;
    m_core->queue->post(
        [weak, gate = m_gate, scheduler, work = std::move(work), completion = std::move(completion)] {
            // The gate is held by a shared pointer of its own, so a task that starts after the
            // ingestor has gone can still ask it. Work turned away here, or finding no core below,
            // is neither reported nor completed; a caller must not count on its completion at
            // shutdown.
            WorkGate::run(gate, [&] {
                const std::shared_ptr<Core> core = weak.lock();
                if (!core) {
                    return;
                }
                const Outcome outcome = work(*core);
                // Reported before the completion is posted, so the log line and onSkipped come
                // first.
                core->report(outcome);
                if (completion) {
                    // Both are captured by copy and nothing ties this task to the ingestor. A
                    // completion already posted can run after the ingestor is destroyed, so it
                    // must guard whatever it refers to.
                    scheduler->main().post([completion, outcome] { completion(outcome); });
                }
            });
        });
}

void ClipIngestor::ingest(
    PasteboardSnapshot snapshot, std::optional<SourceContext> context, Completion completion)
{
    enqueue([snapshot = std::move(snapshot), context = std::move(context)](
                Core& core) { return core.ingest(snapshot, context); },
        std::move(completion));
}

void ClipIngestor::ingestCapture(ContextItem item, QString contextText, Completion completion)
{
    enqueue([item = std::move(item), contextText = std::move(contextText)](
                Core& core) { return core.ingestCapture(item, contextText); },
        std::move(completion));
}

// The paths must name only files that the caller itself created for this clip, since each of them
// is removed when the insert fails.
void ClipIngestor::persist(NewClip clip, QStringList writtenPaths, Completion completion)
{
    enqueue([clip = std::move(clip), writtenPaths = std::move(writtenPaths)](
                Core& core) { return core.persist(clip, writtenPaths); },
        std::move(completion));
}

} // namespace plim
