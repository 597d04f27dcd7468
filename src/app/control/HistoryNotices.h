#pragma once

#include "clipboard/ClipIngestor.h"
#include "clipboard/PasteboardMonitor.h"

#include <QString>

#include <functional>
#include <optional>
#include <set>

namespace plim {

// Tells the user when a copy did not go into the history, or went in cut short, which would
// otherwise happen out of sight: a full disk, a history on a read-only disk, a database error, a picture that could not be
// saved, a text longer than the history keeps, a copy over the size limit, a file list cut at
// its limit. Each kind is told once for the life of the program (a full disk would otherwise
// toast at every copy); every occurrence is in the log already, written where it happened (the
// clip ingestor, the pasteboard monitor).
//
// What is not told: content the history does not take (nothing it can read) and pictures left
// out at the media limit the user's retention settings set.
//
// Main thread only. `show` puts a message on screen.
class HistoryNotices {
public:
    enum class Kind {
        diskFull,
        readOnlyDisk,
        databaseError,
        imageNotSaved,
        textTooLong,
        copyTooLarge,
        tooManyFiles,
    };
    using Show = std::function<void(const QString& message)>;

    explicit HistoryNotices(Show show);
    HistoryNotices(const HistoryNotices&) = delete;
    HistoryNotices& operator=(const HistoryNotices&) = delete;

    // The kind of failure a skipped ingestion is, when it is one the user is told of.
    static std::optional<Kind> kindOf(const ClipIngestor::Outcome& outcome);
    // The same for what the pasteboard monitor reports while reading a change.
    static std::optional<Kind> kindOf(PasteboardMonitor::SkipReason reason);
    static QString message(Kind kind);

    // Shows the message of the kind, unless it was shown before.
    void report(Kind kind);
    void report(const ClipIngestor::Outcome& outcome);
    void report(PasteboardMonitor::SkipReason reason);

private:
    Show m_show;
    std::set<Kind> m_told;
};

} // namespace plim
