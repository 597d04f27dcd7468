#pragma once

#include "clipboard/PasteboardSnapshot.h"
#include "clipboard/RepresentationDecoder.h"
#include "model/ContextItem.h"
#include "model/NewClip.h"
#include "model/SourceContext.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class AssetStore;
class ClipRepository;
class Log;
class WorkGate;
class Scheduler;
class SerialQueue;

// The one road into the clipboard history: decodes a pasteboard snapshot (or takes a plim without
// a picture), checks the media quota for pictures, stores the picture and its thumbnail, inserts
// the clip (an earlier clip with the same content absorbs a repeated copy) and reports the stored
// clip. Every call ends in an outcome; no failure escapes.
//
// An actor: all its work runs one call at a time on its own serial queue. Calls may come from any
// thread; each is queued and its completion, when given, runs on the main queue. The callbacks
// run on the ingestor's queue, a new picture clip's onImageClipInserted before its onStored, and
// must hand their work on quickly; isOverMediaQuota must be safe to call from there. Every
// skipped call is logged with its reason and handed to onSkipped, whoever made it.
// `repository` and `assetStore` must outlive every queued call; work still queued when the
// ingestor goes is dropped.
class ClipIngestor {
public:
    struct Outcome {
        enum class Kind { stored, skipped };
        Kind kind = Kind::skipped;
        std::int64_t clipID = 0; // stored only
        bool isNew = false; // stored only: false when an earlier clip absorbed the copy
        QString reason; // skipped only: one of the reasons below
        // Skipped only: the write failed for want of room (the disk or the database was full).
        bool storageFull = false;

        static Outcome stored(std::int64_t clipID, bool isNew) { return { Kind::stored, clipID, isNew, {} }; }
        static Outcome skipped(QString reason, bool storageFull = false)
        {
            return { Kind::skipped, 0, false, std::move(reason), storageFull };
        }
        bool operator==(const Outcome&) const = default;
    };

    static const QString unsupportedContent; // "Unsupported content"
    static const QString tooLargeToRetain; // "Too large to retain"
    static const QString mediaLimitReached; // "Media storage limit reached"
    static const QString couldNotSaveImage; // "Could not save image"
    static const QString databaseError; // "Database error"

    using ClipCallback = std::function<void(std::int64_t clipID)>;
    using QuotaCheck = std::function<bool()>;
    using Completion = std::function<void(const Outcome&)>;

    struct Callbacks {
        ClipCallback onImageClipInserted; // a new clip whose text recognition is pending
        ClipCallback onStored; // every stored clip, new or absorbed
        QuotaCheck isOverMediaQuota; // asked before a picture is stored; none answers false
        Completion onSkipped; // every skipped call, once, after it is logged
    };

    // Whether `error`, thrown by a write of the history, means there was no room: SQLite found
    // the disk (or the database's page limit) full, or a file write met a full disk or quota.
    static bool isStorageFull(const std::exception& error);

    static constexpr int thumbnailMaxPixelSize = 320;
    static constexpr double thumbnailQuality = 0.8;

    ClipIngestor(Scheduler& scheduler, Log& log, const ClipRepository& repository,
        const AssetStore& assetStore, RepresentationDecoder decoder);
    ~ClipIngestor();
    ClipIngestor(const ClipIngestor&) = delete;
    ClipIngestor& operator=(const ClipIngestor&) = delete;

    // Replaces all of them, in the ingestor's queue: calls queued before see the old ones.
    void setCallbacks(Callbacks callbacks);

    // A copy: a snapshot from the pasteboard monitor (no context), or one built from a capture.
    void ingest(
        PasteboardSnapshot snapshot, std::optional<SourceContext> context, Completion completion = {});
    // A plim without a picture: the item and its formatted context text, of which only the hash
    // is kept.
    void ingestCapture(ContextItem item, QString contextText, Completion completion = {});
    // Inserts a clip; when the insert fails, removes the files named in `writtenPaths`.
    void persist(NewClip clip, QStringList writtenPaths, Completion completion = {});

    const RepresentationDecoder& decoder() const;
    SerialQueue& queue() const;

private:
    struct Core;
    void enqueue(std::function<Outcome(Core&)> work, Completion completion);

    Scheduler& m_scheduler;
    std::shared_ptr<Core> m_core;
    std::shared_ptr<WorkGate> m_gate;
};

} // namespace plim
