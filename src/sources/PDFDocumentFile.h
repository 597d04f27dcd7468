#pragma once

#include <QFile>
#include <QPdfDocument>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace plim {

// One PDF document opened for reading its text and outline. Only a regular file no larger than
// `maximumFileSize` is opened: a pipe or device that merely carries a .pdf name is refused before
// anything reads from it, and nothing here ever waits on one.
//
// Slow: opening and reading pages parse the file. Use it from background work; one instance
// belongs to one thread at a time (the PDF library itself is serialised by Qt).
class PDFDocumentFile {
public:
    // Files beyond this are not read: a context record never needs more, and a huge file would
    // hold the reader for long.
    static constexpr std::int64_t maximumFileSize = 256LL * 1024 * 1024;

    struct OutlineItem {
        QString title;
        int level = 0; // 0 for the top level
        int page = -1; // 0-based; -1 when the item points nowhere
        double top = 0; // the destination's distance from the page's top, in points
        bool operator==(const OutlineItem&) const = default;
    };

    // None when the path is not a regular file within the size limit, or the document does not
    // load (damaged, encrypted with a password, not a PDF).
    static std::unique_ptr<PDFDocumentFile> open(const QString& path);

    PDFDocumentFile(const PDFDocumentFile&) = delete;
    PDFDocumentFile& operator=(const PDFDocumentFile&) = delete;
    ~PDFDocumentFile();

    // The title attribute as stored; none when missing.
    std::optional<QString> title() const;
    int pageCount() const;

    // The page's text as the library extracts it: lines ending in "\r\n".
    QString rawPageText(int page) const;

    // The page's text with "\n" line breaks and an empty line where a gap between two lines is
    // taller than a line, as a paragraph break shows on the page.
    QString pageText(int page) const;

    // The bottom of the text at [start, start + length) of the raw page text, in points from the
    // page's top; none when the library gives no rectangle for it.
    std::optional<double> textBottom(int page, qsizetype start, qsizetype length) const;

    // Every item of the outline in document order (a parent before its children).
    std::vector<OutlineItem> outline() const;
    bool hasOutline() const;

private:
    PDFDocumentFile() = default;

    QFile m_file;
    // The library's reads are not const, though they change nothing we show.
    mutable QPdfDocument m_document;
};

} // namespace plim
