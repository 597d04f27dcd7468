#pragma once

#include "model/SourceContext.h"
#include "platform/Scheduler.h"

#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace plim {

class PDFDocumentFile;

// Describes PDF documents for the context of a plim: title, page count, an abstract from the
// first pages and whether there is an outline; and for a selected passage, its page and the
// outline section it stands in. Descriptions are cached in memory (at most `cacheLimit`), keyed
// by the file's path, modification time and size, so a file is read once while it is unchanged.
//
// Threads: `metadata` and `cacheKey` may be called from any thread and never open a document.
// `loadMetadata` and `enrich` read documents in background work of the scheduler and call their
// completion on the main queue, always on a later turn. The cache is shared with the reads in
// flight, so the adapter may go away while they run; their completions still run.
class PDFSourceAdapter {
public:
    static constexpr int cacheLimit = 64;
    // The abstract is cut to this many characters.
    static constexpr qsizetype abstractLimit = 1500;
    // A selection is searched for by this many of its first characters.
    static constexpr qsizetype needleLimit = 80;

    struct Metadata {
        std::optional<QString> title; // the title attribute, trimmed; none when blank
        std::int64_t pageCount = 0;
        std::optional<QString> abstract;
        bool hasOutline = false;
        bool operator==(const Metadata&) const = default;
    };

    // Where a selection stands: its 1-based page and the title of the outline item before it.
    struct Location {
        std::int64_t page = 0;
        std::optional<QString> section;
        bool operator==(const Location&) const = default;
    };

    explicit PDFSourceAdapter(Scheduler& scheduler);
    ~PDFSourceAdapter();
    PDFSourceAdapter(const PDFSourceAdapter&) = delete;
    PDFSourceAdapter& operator=(const PDFSourceAdapter&) = delete;

    // The cached description of the file as it is now; none when not loaded, or changed since.
    std::optional<Metadata> metadata(const QUrl& fileURL) const;

    // The file's description, from the cache or read in the background (and then cached; a file
    // that cannot be read is not remembered, so the next call tries again).
    void loadMetadata(const QUrl& fileURL, std::function<void(std::optional<Metadata>)> completion);

    // The context completed from the PDF its documentURL names (a local file whose extension is
    // "pdf", case ignored): kind pdf, the file name when missing, the page count, the title and
    // abstract when the context has none, and the page and outline section of its selection when
    // the passage occurs exactly once. Any other context comes back unchanged.
    void enrich(SourceContext context, std::function<void(SourceContext)> completion);

    // Slow, for background work: the description of the file, or none when it cannot be opened.
    static std::optional<Metadata> makeMetadata(const QUrl& fileURL);
    // The first paragraph after the word "abstract" (any case) on the first two pages.
    static std::optional<QString> extractAbstract(const PDFDocumentFile& document);
    // Slow, for background work: the page and section of the one place the selection's first
    // `needleLimit` characters occur (case and runs of white space ignored); none when it occurs
    // never or more than once, or the file cannot be opened.
    static std::optional<Location> locate(const QString& selection, const QUrl& fileURL);

    // "path|modification time|size" of a local file; none when its attributes cannot be read.
    static std::optional<QString> cacheKey(const QUrl& fileURL);

    // Whether the context's document is a local PDF file by its name.
    static bool isPDFDocument(const SourceContext& context);

    struct Cache; // shared with the reads in flight

private:
    Scheduler& m_scheduler;
    std::shared_ptr<Cache> m_cache;
};

} // namespace plim
