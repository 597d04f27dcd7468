/*
 * Writes small PDF files into a temporary directory and checks what PDFSourceAdapter reads from
 * them. The static calls makeMetadata, locate and cacheKey are tested directly on file URLs. An
 * adapter instance is driven through a simulated scheduler: loadMetadata and enrich deliver their
 * results through completions that arrive when the fixture runs the scheduler until idle. A
 * successful load fills the cache that metadata() answers from, and a change to the file's time
 * stamp makes that answer disappear until the next load.
 */
#include "sources/PDFSourceAdapter.h"

#include "sources/PDFDocumentFile.h"

#include "PdfTestFile.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimScheduler.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

// Has to stay in plim and outside the unnamed namespace, because argument-dependent lookup for the
// nested Location type searches plim.
void PrintTo(const PDFSourceAdapter::Location& location, std::ostream* out)
{
    *out << "page " << location.page << " section "
         << (location.section ? location.section->toStdString() : std::string("(none)"));
}

namespace {

using test::PdfLayout;
using test::PdfOutlineItem;
using Metadata = PDFSourceAdapter::Metadata;
using Location = PDFSourceAdapter::Location;

// Gives the text lines of one page from top to bottom; an empty string stands for an empty line.
QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList result;
    for (const char* text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

// Every test gets its own directory, clock and scheduler, so files and pending work do not leak
// from one test into another.
class PDFSourceAdapterTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QUrl write(const QString& name, const PdfLayout& layout)
    {
        // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
        // compile in a function that returns one.
        EXPECT_TRUE(test::writeFile(path(name), test::makePdf(layout)));
        return QUrl::fromLocalFile(path(name));
    }

    // A document of eight pages: the passage "unique passage" on page 2, "twice said" on pages 3
    // and 6, and a sentence that runs from the foot of page 4 onto page 5.
    QUrl writeBook(const QString& name)
    {
        PdfLayout layout;
        layout.pages = {
            lines({ "Preface" }),
            lines({ "Chapter One", "Some unique", "passage here" }),
            lines({ "Twice Said" }),
            lines({ "Chapter Two", "", "", "Details begin on this page and go on for quite a while" }),
            lines({ "continue over here until the sentence is long enough." }),
            lines({ "twice said" }),
            lines({ "Appendix" }),
            lines({ "The end" }),
        };
        // Page numbers count from zero here but from one in Location: "Chapter One" at index 1 is
        // on page 2. The third value grows down the page, so on page 4 the passage lies below
        // "Early section" at 72 and above "Late section" at 700.
        layout.outline = {
            { QStringLiteral("Preface"), 0, 72, {} },
            { QStringLiteral("  Chapter One "), 1, 72, { { QStringLiteral("Section 1.1"), 1, 80, {} } } },
            { QStringLiteral("Chapter Two"), 3, 72,
                { { QStringLiteral("Early section"), 3, 72, {} },
                    { QStringLiteral("Late section"), 3, 700, {} } } },
            { QStringLiteral("   "), 6, 72, {} },
        };
        return write(name, layout);
    }

    // Runs background reads and the completions they post.
    void settle() { m_scheduler.runUntilIdle(); }

    std::optional<Metadata> load(PDFSourceAdapter& adapter, const QUrl& url)
    {
        std::optional<Metadata> result;
        // Tells a completion that delivered nullopt from one that never came; result alone looks
        // the same in both cases.
        bool called = false;
        // The callback writes to locals by reference, so settle() has to run before this function
        // returns.
        adapter.loadMetadata(url, [&](std::optional<Metadata> metadata) {
            result = metadata;
            called = true;
        });
        EXPECT_FALSE(called) << "completion must come on a later turn";
        settle();
        EXPECT_TRUE(called);
        return result;
    }

    SourceContext enrich(PDFSourceAdapter& adapter, const SourceContext& context)
    {
        std::optional<SourceContext> result;
        adapter.enrich(context, [&](SourceContext enriched) { result = enriched; });
        settle();
        EXPECT_TRUE(result);
        // If no completion came, the check above fails and an empty context is returned, instead
        // of reading an empty optional.
        return result.value_or(SourceContext {});
    }

    QTemporaryDir m_dir;
    // Members are initialised in order of declaration, so the clock must stay above the scheduler
    // that is constructed from it.
    sim::SimClock m_clock;
    sim::SimScheduler m_scheduler { m_clock };
};

TEST_F(PDFSourceAdapterTest, MetadataOfDocuments)
{
    struct Case {
        const char* name;
        PdfLayout layout;
        Metadata expected;
    };
    // The heading is a line of its own here, with the abstract starting on the next line.
    QStringList longParagraph { QStringLiteral("Abstract") };
    QStringList longLines;
    // Fifty numbered lines of 35 characters each, joined by line breaks, make 1799 characters. The
    // two-digit numbers show in a failure where the cut fell.
    for (int i = 0; i < 50; ++i)
        longLines.append(QStringLiteral("%1 abcdefghij abcdefghij abcdefghij").arg(i, 2, 10, QChar(u'0')));
    longParagraph += longLines;
    // Cut first and trimmed after, so a cut that lands just behind a space or line break leaves no
    // blank at the end.
    const QString longAbstract = longLines.join(u'\n').left(PDFSourceAdapter::abstractLimit).trimmed();

    // Punctuation is stripped from the ends of all the text after the word, and only then is the
    // paragraph cut at the empty line. So "text two. --" ends as "text two", while "We propose X."
    // keeps its full stop because more text followed it. An abstract may run from page one onto
    // page two, but a word first found on page three is ignored.
    const Case cases[] = {
        { "abstract up to the empty line",
            { { lines({ "My Paper", "Abstract: We propose X.", "", "More text here" }) },
                QStringLiteral("  Title  "), {} },
            { QStringLiteral("Title"), 1, QStringLiteral("We propose X."), false } },
        { "ends trimmed before the paragraph is cut",
            { { lines({ "Intro", "ABSTRACT - Text one" }), lines({ "text two. --" }) }, std::nullopt, {} },
            { std::nullopt, 2, QStringLiteral("Text one\ntext two"), false } },
        { "the letters inside a longer word", { { lines({ "On abstraction of things" }) }, std::nullopt, {} },
            { std::nullopt, 1, QStringLiteral("ion of things"), false } },
        { "the word only on page three",
            { { lines({ "One" }), lines({ "Two" }), lines({ "Abstract: late" }) }, std::nullopt, {} },
            { std::nullopt, 3, std::nullopt, false } },
        { "nothing after the word", { { lines({ "Abstract:" }) }, std::nullopt, {} },
            { std::nullopt, 1, std::nullopt, false } },
        { "a long abstract is cut", { { longParagraph }, std::nullopt, {} },
            { std::nullopt, 1, longAbstract, false } },
        { "a blank title and an outline",
            { { lines({ "Body" }) }, QStringLiteral("   "), { { QStringLiteral("Start"), 0, 72, {} } } },
            { std::nullopt, 1, std::nullopt, true } },
    };
    int index = 0;
    for (const Case& c : cases) {
        // A new file name for each case keeps the documents apart.
        const QUrl url = write(QStringLiteral("doc%1.pdf").arg(index++), c.layout);
        EXPECT_EQ(PDFSourceAdapter::makeMetadata(url), c.expected) << c.name;
    }
}

TEST_F(PDFSourceAdapterTest, OnlyRegularPdfFilesAreRead)
{
    // A pipe named like a PDF: refused at once, never waited on.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.pdf"))).constData(), 0600), 0);
    // The name ends in .pdf but belongs to a directory, so the suffix alone must not be enough.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.pdf")));
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("text.pdf")), "not a PDF at all"));
    // A (sparse) file beyond the size limit is not read, whatever it holds.
    const QByteArray huge = QFile::encodeName(path(QStringLiteral("huge.pdf")));
    ASSERT_TRUE(test::writeFile(
        path(QStringLiteral("huge.pdf")), test::makePdf({ { lines({ "Big" }) }, std::nullopt, {} })));
    // Growing a valid document to one byte past the limit leaves its start intact, so the size is
    // what must get it refused.
    ASSERT_EQ(::truncate(huge.constData(), PDFDocumentFile::maximumFileSize + 1), 0);
    // Reading /dev/zero never reaches an end, so the check has to look at the target of the link
    // and not at the link itself.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path(QStringLiteral("device.pdf"))).constData()), 0);

    const char* names[] = { "pipe.pdf", "folder.pdf", "text.pdf", "huge.pdf", "device.pdf", "missing.pdf" };
    for (const char* name : names) {
        const QUrl url = QUrl::fromLocalFile(path(QString::fromLatin1(name)));
        EXPECT_EQ(PDFSourceAdapter::makeMetadata(url), std::nullopt) << name;
        // "Big" is the text of huge.pdf, so a locate that ignored the size limit could find it
        // there.
        EXPECT_EQ(PDFSourceAdapter::locate(QStringLiteral("Big"), url), std::nullopt) << name;
    }
    // The path ends in .pdf, but the URL is not a local file.
    EXPECT_EQ(
        PDFSourceAdapter::makeMetadata(QUrl(QStringLiteral("https://example.com/a.pdf"))), std::nullopt);
}

TEST_F(PDFSourceAdapterTest, LocatesASelectionThatOccursOnce)
{
    const QUrl book = writeBook(QStringLiteral("book.pdf"));
    // The first line has 54 characters, so with the line break 55 of the first 80 come from page 4
    // and 25 from page 5. The compared part thus crosses the page break, and the added letters
    // start only after character 93.
    QString longSelection = QStringLiteral(
        "Details begin on this page and go on for quite a while\ncontinue over here until the sentence ");
    longSelection += QString(200, u'z'); // beyond the first 80 characters nothing counts
    struct Case {
        const char* name;
        QString selection;
        std::optional<Location> expected;
    };
    // Case and runs of white space do not matter, so "Some UNIQUE\n  passage" matches words split
    // over two lines. A passage found twice gives no location, rather than the first one. The
    // blank outline item on page 7 leaves "Appendix" without a section; the search does not fall
    // back to "Late section" before it.
    const Case cases[] = {
        { "deepest outline item before the passage", QStringLiteral("Some UNIQUE\n  passage"),
            Location { 2, QStringLiteral("Section 1.1") } },
        { "twice in the document, case ignored", QStringLiteral("twice said"), std::nullopt },
        { "nowhere", QStringLiteral("absent words"), std::nullopt },
        { "spanning two pages: the first, and the item above it on that page", longSelection,
            Location { 4, QStringLiteral("Early section") } },
        { "before every outline item", QStringLiteral("Preface"), Location { 1, QStringLiteral("Preface") } },
        { "under a blank outline title", QStringLiteral("Appendix"), Location { 7, std::nullopt } },
        { "blank selection", QStringLiteral(" \n "), std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PDFSourceAdapter::locate(c.selection, book), c.expected) << c.name;

    // Without an outline the page is still reported and only the section stays empty.
    const QUrl plain
        = write(QStringLiteral("plain.pdf"), { { lines({ "Alpha" }), lines({ "Beta" }) }, std::nullopt, {} });
    // The parentheses are needed: the preprocessor would otherwise split the braced list at its
    // comma into an extra macro argument.
    EXPECT_EQ(PDFSourceAdapter::locate(QStringLiteral("beta"), plain), (Location { 2, std::nullopt }));
}

TEST_F(PDFSourceAdapterTest, CacheKeyNamesPathTimeAndSize)
{
    const QUrl url = write(QStringLiteral("k.pdf"), { { lines({ "Key" }) }, std::nullopt, {} });
    const QByteArray file = QFile::encodeName(url.toLocalFile());
    const qint64 size = QFileInfo(url.toLocalFile()).size();
    // Names the same file by a detour. The directory "sub" is never created, so the path has to be
    // cleaned as text; asking the file system to resolve it would fail.
    const QUrl dotted = QUrl::fromLocalFile(m_dir.path() + QStringLiteral("/./sub/../k.pdf"));
    struct Case {
        long nanoseconds;
        const char* time;
    };
    // The fraction is written without trailing zeros: 500000000 nanoseconds become ".5", and zero
    // becomes ".0".
    const Case cases[] = { { 0, "1700000000.0" }, { 500000000, "1700000000.5" } };
    for (const Case& c : cases) {
        // utimensat takes the access time first and the modification time second; both get the
        // same value.
        const struct timespec times[2] = { { 1700000000, c.nanoseconds }, { 1700000000, c.nanoseconds } };
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, 0), 0);
        const QString expected
            = url.toLocalFile() + u'|' + QString::fromLatin1(c.time) + u'|' + QString::number(size);
        EXPECT_EQ(PDFSourceAdapter::cacheKey(url), expected);
        EXPECT_EQ(PDFSourceAdapter::cacheKey(dotted), expected);
    }
    // A file that does not exist has no time or size to build a key from.
    EXPECT_EQ(
        PDFSourceAdapter::cacheKey(QUrl::fromLocalFile(path(QStringLiteral("none.pdf")))), std::nullopt);
    EXPECT_EQ(PDFSourceAdapter::cacheKey(QUrl(QStringLiteral("https://example.com/k.pdf"))), std::nullopt);
}

TEST_F(PDFSourceAdapterTest, LoadedMetadataIsCachedWhileTheFileIsUnchanged)
{
    PDFSourceAdapter adapter(m_scheduler);
    const QUrl url = write(QStringLiteral("c.pdf"), { { lines({ "Cached" }) }, QStringLiteral("Cache"), {} });
    // metadata() only looks in the cache: before the first load it has no answer, although the
    // file is there and readable.
    EXPECT_EQ(adapter.metadata(url), std::nullopt);

    const Metadata expected { QStringLiteral("Cache"), 1, std::nullopt, false };
    EXPECT_EQ(load(adapter, url), expected);
    EXPECT_EQ(adapter.metadata(url), expected);

    // Touched: the old entry no longer answers until loaded again.
    const struct timespec later[2] = { { 1800000000, 0 }, { 1800000000, 0 } };
    // Only the time stamps change, not the content. The time is part of the cache key, so the
    // entry stored under the old key no longer matches.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(url.toLocalFile()).constData(), later, 0), 0);
    EXPECT_EQ(adapter.metadata(url), std::nullopt);
    EXPECT_EQ(load(adapter, url), expected);
    EXPECT_EQ(adapter.metadata(url), expected);
}

TEST_F(PDFSourceAdapterTest, UnreadableFileIsNotRemembered)
{
    PDFSourceAdapter adapter(m_scheduler);
    const QString file = path(QStringLiteral("late.pdf"));
    ASSERT_TRUE(test::writeFile(file, "garbage"));
    const struct timespec fixed[2] = { { 1700000000, 0 }, { 1700000000, 0 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), fixed, 0), 0);
    const QUrl url = QUrl::fromLocalFile(file);
    // A failed read still calls the completion, with nullopt, and the lookup after it shows that
    // the failure left no metadata in the cache.
    EXPECT_EQ(load(adapter, url), std::nullopt);
    EXPECT_EQ(adapter.metadata(url), std::nullopt);

    // Now a document, same time stamp: the next load reads the file again.
    ASSERT_TRUE(test::writeFile(file, test::makePdf({ { lines({ "Now" }) }, std::nullopt, {} })));
    // Writing the file gave it a new modification time, so the fixed one has to be set again.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), fixed, 0), 0);
    EXPECT_EQ(load(adapter, url), (Metadata { std::nullopt, 1, std::nullopt, false }));
}

TEST_F(PDFSourceAdapterTest, CacheKeepsAtMostItsLimit)
{
    PDFSourceAdapter adapter(m_scheduler);
    std::vector<QUrl> urls;
    // The loop includes the limit itself, which makes one file more than the cache may hold.
    for (int i = 0; i <= PDFSourceAdapter::cacheLimit; ++i)
        urls.push_back(write(QStringLiteral("n%1.pdf").arg(i), { { lines({ "N" }) }, std::nullopt, {} }));
    // Each load settles before the next begins, so the entries arrive in list order and the last
    // URL is the newest.
    for (const QUrl& url : urls)
        load(adapter, url);
    int cached = 0;
    for (const QUrl& url : urls)
        cached += adapter.metadata(url) ? 1 : 0;
    // Exactly one entry must have gone. Which one is left open, except that the newest has to
    // remain.
    EXPECT_EQ(cached, PDFSourceAdapter::cacheLimit);
    EXPECT_TRUE(adapter.metadata(urls.back()));
}

TEST_F(PDFSourceAdapterTest, Enrich)
{
    PDFSourceAdapter adapter(m_scheduler);
    PdfLayout layout { { lines({ "Abstract: Short.", "", "Body" }), lines({ "Second page words" }) },
        QStringLiteral("Doc title"),
        { { QStringLiteral("Part A"), 0, 72, {} }, { QStringLiteral("Part B"), 1, 72, {} } } };
    const QUrl upper = write(QStringLiteral("UPPER.PDF"), layout);
    // The same valid PDF content under another suffix: the name decides whether a context is
    // enriched, and the upper-case "UPPER.PDF" counts as a PDF name.
    const QUrl notPdf = write(QStringLiteral("paper.pdf.txt"), layout);

    SourceContext plain { .kind = SourceContext::Kind::element, .documentURL = upper };
    SourceContext expected = plain;
    // The kind changes from element to pdf, and the empty fields are filled from the file. Without
    // a selection there is no page or section.
    expected.kind = SourceContext::Kind::pdf;
    expected.fileName = QStringLiteral("UPPER.PDF");
    expected.documentTitle = QStringLiteral("Doc title");
    expected.pdfPageCount = 2;
    expected.abstract = QStringLiteral("Short.");
    EXPECT_EQ(enrich(adapter, plain), expected);

    // Title, abstract and file name are already set and must survive. The page count of 99 must
    // not: it is replaced by the 2 pages read from the file.
    SourceContext titled = plain;
    titled.documentTitle = QStringLiteral("Kept");
    titled.abstract = QStringLiteral("Own");
    titled.fileName = QStringLiteral("name");
    titled.pdfPageCount = 99;
    // Matched without regard to case and spacing, but handed back exactly as given. It lies on
    // page 2, where the outline item with page index 1 is "Part B".
    titled.selection = QStringLiteral("  second PAGE\nwords ");
    expected = titled;
    expected.kind = SourceContext::Kind::pdf;
    expected.pdfPageCount = 2;
    expected.pdfPage = 2;
    expected.pdfSection = QStringLiteral("Part B");
    expected.sectionOrigin = SourceContext::SectionOrigin::pdfOutline;
    EXPECT_EQ(enrich(adapter, titled), expected);

    SourceContext other { .kind = SourceContext::Kind::element, .documentURL = notPdf };
    EXPECT_EQ(enrich(adapter, other), other);
    // A web element stays as it is even though its address ends in .pdf.
    SourceContext web { .kind = SourceContext::Kind::webElement,
        .documentURL = QUrl(QStringLiteral("https://example.com/a.pdf")) };
    EXPECT_EQ(enrich(adapter, web), web);

    // A PDF name that cannot be read still becomes a PDF context; the rest stays.
    SourceContext missing { .kind = SourceContext::Kind::element,
        .documentURL = QUrl::fromLocalFile(path(QStringLiteral("gone.pdf"))),
        .selection = QStringLiteral("words") };
    // The file name comes from the URL alone, so it is filled in although nothing could be read;
    // page count, page and section remain unset.
    expected = missing;
    expected.kind = SourceContext::Kind::pdf;
    expected.fileName = QStringLiteral("gone.pdf");
    EXPECT_EQ(enrich(adapter, missing), expected);
}

} // namespace
} // namespace plim
