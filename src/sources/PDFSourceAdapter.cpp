/*
 * Reads a PDF's description in the background and finds the page and outline section of a selected
 * passage. enrich() first gets the description from loadMetadata(), which answers from the cache
 * or reads the file, and then opens the file again in a second background step to locate the
 * selection, a result that is not cached. Both steps come back through the main queue. Work in
 * flight holds the cache by shared pointer but the scheduler and its queue by reference, so these
 * must outlive it.
 */
#include "sources/PDFSourceAdapter.h"

#include "model/TextHelpers.h"
#include "sources/PDFDocumentFile.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <tuple>
#include <vector>

namespace plim {

// Both methods take the mutex, because lookups come from the caller's thread while background
// reads store their results.
struct PDFSourceAdapter::Cache {
    QMutex mutex;
    // Each entry is inserted at the default cost of 1, so the limit counts entries.
    QCache<QString, Metadata> entries { cacheLimit };

    std::optional<Metadata> find(const QString& key)
    {
        QMutexLocker lock(&mutex);
        // Copied while the lock is held: the cache owns the object, and a later insert may delete
        // it.
        if (const Metadata* found = entries.object(key))
            return *found;
        return std::nullopt;
    }
    void store(const QString& key, const Metadata& metadata)
    {
        QMutexLocker lock(&mutex);
        entries.insert(key, new Metadata(metadata));
    }
};

namespace {

bool isAbstractEdge(QChar c)
{
    return c == u' ' || c == u'.' || c == u':' || c == u'\u2014' || c == u'-' || c == u'\n' || c == u'\t';
}

QString trimmedOfAbstractEdges(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isAbstractEdge(text.at(start)))
        ++start;
    while (end > start && isAbstractEdge(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Seconds in the shortest decimal form that reads back the same, whole numbers with ".0".
QString secondsText(double seconds)
{
    // Room enough for a file time: even 64-bit seconds have at most 19 digits before the point,
    // and the shortest form adds few after it.
    std::array<char, 64> buffer {};
    const std::to_chars_result written
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), written.ptr - buffer.data());
    if (!text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

// The document's text with every run of white space (and every page break) as one space, and
// for each of its characters the page and the index in that page's text it came from.
struct SearchText {
    QString text;
    std::vector<int> pages;
    std::vector<qsizetype> indices;
};

// Example: pages "a \r\nb" and "c" give the text "a b c", the pages 0 0 0 1 1 and the indices 0 1
// 4 0 0. The three stay equally long because each append to the text goes with one push to both
// vectors, so a match position can index them directly.
SearchText searchText(const PDFDocumentFile& document)
{
    SearchText result;
    for (int page = 0; page < document.pageCount(); ++page) {
        const QString raw = document.rawPageText(page);
        // A page break counts as white space already seen, so white space at the end of one page
        // and the start of the next still gives one space. That space is booked on the later page,
        // at index 0.
        bool pendingSpace = !result.text.isEmpty();
        qsizetype spaceIndex = 0;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            if (isWhiteSpace(raw.at(i).unicode())) {
                if (!pendingSpace)
                    spaceIndex = i;
                // Stays false while the text is empty, which drops white space at the very start.
                // A space is written only once another character follows, so none is left at the
                // end either.
                pendingSpace = !result.text.isEmpty();
                continue;
            }
            if (pendingSpace) {
                result.text.append(u' ');
                result.pages.push_back(page);
                result.indices.push_back(spaceIndex);
                pendingSpace = false;
            }
            result.text.append(raw.at(i));
            result.pages.push_back(page);
            result.indices.push_back(i);
        }
    }
    return result;
}

// The outline item a place belongs to: of the items whose destination lies before it (an
// earlier page, or on the same page no lower than the bottom of the place's first line, since a
// destination points at or just above its heading's line), the one that points latest; on equal
// places the deepest, then the later one. Without the place's height the page alone decides.
std::optional<QString> sectionAt(const PDFDocumentFile& document, int page, std::optional<double> bottom)
{
    std::optional<PDFDocumentFile::OutlineItem> best;
    for (const PDFDocumentFile::OutlineItem& item : document.outline()) {
        if (item.page < 0 || item.page > page)
            continue;
        if (item.page == page && bottom && item.top > *bottom)
            continue;
        // The page is compared first, then the height, then the level; ">=" lets the later of two
        // equal items win. Example: for a place on page 5 with its bottom at 300, the items (page
        // 3, top 700), (5, 90) and (5, 400) leave the second: the third lies below the place, and
        // page 5 beats page 3 whatever the heights.
        if (!best
            || std::tie(item.page, item.top, item.level) >= std::tie(best->page, best->top, best->level))
            best = item;
    }
    if (!best)
        return std::nullopt;
    return trimmedOrNil(best->title);
}

std::optional<QString> localPath(const QUrl& fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QString path = fileURL.toLocalFile();
    if (path.isEmpty())
        return std::nullopt;
    // Different spellings of a path, such as "/a/../b.pdf" and "/b.pdf", become one, so they share
    // a cache entry.
    return QDir::cleanPath(path);
}

} // namespace

PDFSourceAdapter::PDFSourceAdapter(Scheduler& scheduler)
    : m_scheduler(scheduler)
    , m_cache(std::make_shared<Cache>())
{
}

PDFSourceAdapter::~PDFSourceAdapter() = default;

std::optional<QString> PDFSourceAdapter::cacheKey(const QUrl& fileURL)
{
    const std::optional<QString> path = localPath(fileURL);
    if (!path)
        return std::nullopt;
    struct stat status { };
    if (::stat(QFile::encodeName(*path).constData(), &status) != 0)
        return std::nullopt;
    const double modified
        = static_cast<double>(status.st_mtim.tv_sec) + static_cast<double>(status.st_mtim.tv_nsec) / 1e9;
    // For example "/b.pdf|12.5|2048". A changed time or size makes a new key, so an outdated
    // description is no longer found and stays only until it is evicted.
    return *path + u'|' + secondsText(modified) + u'|' + QString::number(static_cast<qint64>(status.st_size));
}

std::optional<PDFSourceAdapter::Metadata> PDFSourceAdapter::metadata(const QUrl& fileURL) const
{
    const std::optional<QString> key = cacheKey(fileURL);
    if (!key)
        return std::nullopt;
    return m_cache->find(*key);
}

std::optional<PDFSourceAdapter::Metadata> PDFSourceAdapter::makeMetadata(const QUrl& fileURL)
{
    const std::optional<QString> path = localPath(fileURL);
    if (!path)
        return std::nullopt;
    const std::unique_ptr<PDFDocumentFile> document = PDFDocumentFile::open(*path);
    if (!document)
        return std::nullopt;
    Metadata metadata;
    if (const std::optional<QString> title = document->title())
        metadata.title = trimmedOrNil(*title);
    metadata.pageCount = document->pageCount();
    metadata.abstract = extractAbstract(*document);
    metadata.hasOutline = document->hasOutline();
    return metadata;
}

std::optional<QString> PDFSourceAdapter::extractAbstract(const PDFDocumentFile& document)
{
    QStringList texts;
    // Uses pageText() and not the raw text, because the paragraph search below relies on the empty
    // lines it inserts.
    for (int page = 0; page < std::min(document.pageCount(), 2); ++page) {
        const QString text = document.pageText(page);
        if (!text.isEmpty())
            texts.append(text);
    }
    const QString joined = texts.join(u'\n');
    const qsizetype word = joined.indexOf(QStringLiteral("abstract"), 0, Qt::CaseInsensitive);
    if (word < 0)
        return std::nullopt;
    // 8 is the length of "abstract". Trimming has to come before the search for a paragraph end:
    // in "Abstract\n\nWe show X.\n\n1 Intro" the empty line under the heading would otherwise end
    // the paragraph at once. Trimmed first, the result is "We show X.".
    const QString rest = trimmedOfAbstractEdges(joined.mid(word + 8));
    const qsizetype paragraphEnd = rest.indexOf(QStringLiteral("\n\n"));
    // Without an empty line everything up to the end of the second page is taken, and
    // abstractLimit alone bounds it.
    const QString paragraph = paragraphEnd < 0 ? rest : rest.left(paragraphEnd);
    return trimmedOrNil(graphemePrefix(paragraph, abstractLimit));
}

std::optional<PDFSourceAdapter::Location> PDFSourceAdapter::locate(
    const QString& selection, const QUrl& fileURL)
{
    // White space is collapsed here as in searchText(), so a selection broken over lines still
    // matches. It is cut afterwards, so runs of spaces don't use up the limit.
    const QString needle = graphemePrefix(collapsingWhitespace(selection), needleLimit);
    if (needle.isEmpty())
        return std::nullopt;
    const std::optional<QString> path = localPath(fileURL);
    if (!path)
        return std::nullopt;
    const std::unique_ptr<PDFDocumentFile> document = PDFDocumentFile::open(*path);
    if (!document)
        return std::nullopt;
    const SearchText haystack = searchText(*document);
    const qsizetype match = haystack.text.indexOf(needle, 0, Qt::CaseInsensitive);
    // A second occurrence makes the place ambiguous, and no answer is given rather than a guess.
    // The second search starts behind the whole first match, so occurrences overlapping it are not
    // counted.
    if (match < 0 || haystack.text.indexOf(needle, match + needle.size(), Qt::CaseInsensitive) >= 0)
        return std::nullopt;
    const int page = haystack.pages[static_cast<std::size_t>(match)];
    // Only the first character is measured: sectionAt() needs the bottom of the passage's first
    // line, not of the whole passage.
    const std::optional<double> bottom
        = document->textBottom(page, haystack.indices[static_cast<std::size_t>(match)], 1);
    return Location { static_cast<std::int64_t>(page) + 1, sectionAt(*document, page, bottom) };
}

bool PDFSourceAdapter::isPDFDocument(const SourceContext& context)
{
    // Only the part after the last dot counts, so "paper.v2.PDF" is accepted.
    return context.documentURL && context.documentURL->isLocalFile()
        && QFileInfo(context.documentURL->path()).suffix().toLower() == QStringLiteral("pdf");
}

void PDFSourceAdapter::loadMetadata(
    const QUrl& fileURL, std::function<void(std::optional<Metadata>)> completion)
{
    SerialQueue& main = m_scheduler.main();
    if (const std::optional<QString> key = cacheKey(fileURL)) {
        if (std::optional<Metadata> cached = m_cache->find(*key)) {
            // Posted even though the answer is at hand, so that the completion runs on a later
            // turn here too.
            main.post([completion = std::move(completion), cached] { completion(cached); });
            return;
        }
    }
    // Captures the shared cache and the main queue, not the adapter, which may be gone when this
    // runs.
    m_scheduler.postBackground(
        [cache = m_cache, fileURL, &main, completion = std::move(completion)]() mutable {
            const std::optional<Metadata> read = makeMetadata(fileURL);
            if (read) {
                // Keyed as the file is now: one changed during the read is read again next time.
                if (const std::optional<QString> key = cacheKey(fileURL))
                    cache->store(*key, *read);
            }
            main.post([completion = std::move(completion), read] { completion(read); });
        });
}

void PDFSourceAdapter::enrich(SourceContext context, std::function<void(SourceContext)> completion)
{
    if (!isPDFDocument(context)) {
        m_scheduler.main().post([completion = std::move(completion), context] { completion(context); });
        return;
    }
    const QUrl fileURL = *context.documentURL;
    // Set before the load, so a file that cannot be read still comes back as a PDF with its name.
    context.kind = SourceContext::Kind::pdf;
    if (!context.fileName)
        context.fileName = QFileInfo(fileURL.path()).fileName();
    loadMetadata(fileURL,
        [&scheduler = m_scheduler, context, fileURL, completion = std::move(completion)](
            std::optional<Metadata> metadata) mutable {
            if (metadata) {
                if (!context.documentTitle)
                    context.documentTitle = metadata->title;
                // Unlike the title and the abstract, the page count replaces one already there.
                context.pdfPageCount = metadata->pageCount;
                if (!context.abstract)
                    context.abstract = metadata->abstract;
            }
            const std::optional<QString> selection
                = context.selection ? trimmedOrNil(*context.selection) : std::nullopt;
            // Without a selection there is nothing to locate, and this already runs on the main
            // queue, so the completion is called directly.
            if (!selection) {
                completion(context);
                return;
            }
            SerialQueue& main = scheduler.main();
            // locate() goes through the text of the whole document, too slow for the main queue.
            scheduler.postBackground([&main, context, fileURL, selection = *selection, completion]() mutable {
                const std::optional<Location> location = locate(selection, fileURL);
                main.post([context, location, completion]() mutable {
                    if (location) {
                        context.pdfPage = location->page;
                        // The origin changes only together with the section, so it never describes
                        // a section from elsewhere. A passage that was not located leaves page,
                        // section and origin as they were.
                        if (location->section) {
                            context.pdfSection = location->section;
                            context.sectionOrigin = SourceContext::SectionOrigin::pdfOutline;
                        }
                    }
                    completion(context);
                });
            });
        });
}

} // namespace plim
