/*
 * Opens a PDF through a descriptor whose file type and size it has checked, then answers questions
 * about text and outline from the loaded document. An instance comes only from open(), and only
 * once the library reports the document ready, so the other methods don't check for that again.
 * Text positions are indices into rawPageText(): pageText() uses them to ask for each line's
 * rectangle, and textBottom() takes them from its caller. The outline methods build a new bookmark
 * model for each call.
 */
#include "sources/PDFDocumentFile.h"

#include <QPdfBookmarkModel>
#include <QPdfSelection>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plim {

namespace {

bool isReadableRegularFile(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_size >= 0
        && status.st_size <= PDFDocumentFile::maximumFileSize;
}

// Walks depth first and stores a row before its children, which gives document order. The
// recursion goes as deep as the outline is nested.
void collectOutline(const QPdfBookmarkModel& model, const QModelIndex& parent,
    std::vector<PDFDocumentFile::OutlineItem>& items)
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        PDFDocumentFile::OutlineItem item;
        item.title = index.data(static_cast<int>(QPdfBookmarkModel::Role::Title)).toString();
        item.level = index.data(static_cast<int>(QPdfBookmarkModel::Role::Level)).toInt();
        bool hasPage = false;
        const int page = index.data(static_cast<int>(QPdfBookmarkModel::Role::Page)).toInt(&hasPage);
        // The flag tells a failed conversion, which also yields 0, from a real first page 0.
        item.page = hasPage ? page : -1;
        item.top = index.data(static_cast<int>(QPdfBookmarkModel::Role::Location)).toPointF().y();
        items.push_back(item);
        collectOutline(model, index, items);
    }
}

} // namespace

std::unique_ptr<PDFDocumentFile> PDFDocumentFile::open(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Look before opening: a pipe would block the open itself, a device may act on it.
    struct stat before { };
    if (encoded.isEmpty() || ::stat(encoded.constData(), &before) != 0 || !isReadableRegularFile(before))
        return nullptr;
    // Never block, even when the name was swapped for a pipe since the look; then check what was
    // really opened.
    const int descriptor = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return nullptr;
    struct stat opened { };
    // Until m_file takes the descriptor over, each failing path has to close it here.
    if (::fstat(descriptor, &opened) != 0 || !isReadableRegularFile(opened)) {
        ::close(descriptor);
        return nullptr;
    }
    std::unique_ptr<PDFDocumentFile> document(new PDFDocumentFile);
    // From here on m_file owns the descriptor, so dropping the document closes it too.
    if (!document->m_file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return nullptr;
    }
    // This load returns nothing; the status is the only sign of how it went.
    document->m_document.load(&document->m_file);
    if (document->m_document.status() != QPdfDocument::Status::Ready)
        return nullptr;
    return document;
}

PDFDocumentFile::~PDFDocumentFile()
{
    // The document reads from m_file, so it lets go of the device before either member is
    // destroyed.
    m_document.close();
}

std::optional<QString> PDFDocumentFile::title() const
{
    const QVariant value = m_document.metaData(QPdfDocument::MetaDataField::Title);
    if (!value.isValid() || value.isNull() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

int PDFDocumentFile::pageCount() const
{
    return m_document.pageCount();
}

QString PDFDocumentFile::rawPageText(int page) const
{
    if (page < 0 || page >= m_document.pageCount())
        return {};
    return m_document.getAllText(page).text();
}

QString PDFDocumentFile::pageText(int page) const
{
    const QString raw = rawPageText(page);
    QStringList lines;
    std::optional<QRectF> previous;
    qsizetype start = 0;
    // With "<=", a text ending in a line break yields a last empty line: "a\r\n" becomes "a" and
    // "", joined as "a\n".
    while (start <= raw.size()) {
        qsizetype end = raw.indexOf(u'\n', start);
        if (end < 0)
            end = raw.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && raw.at(lineEnd - 1) == u'\r')
            --lineEnd;
        const QString line = raw.mid(start, lineEnd - start);
        const QRectF bounds = line.isEmpty()
            ? QRectF()
            : m_document.getSelectionAtIndex(page, static_cast<int>(start), static_cast<int>(line.size()))
                  .boundingRectangle();
        // Example: after a line from 100 to 112 (height 12), one starting at 130 leaves a gap of
        // 18 and gets an empty line before it; one starting at 120 leaves 8 and does not.
        if (previous && bounds.isValid() && bounds.top() - previous->bottom() > previous->height())
            lines.append(QString());
        // A line without a rectangle leaves the last measured one in place, so the next gap is
        // counted from there.
        if (bounds.isValid())
            previous = bounds;
        lines.append(line);
        if (end >= raw.size())
            break;
        start = end + 1;
    }
    return lines.join(u'\n');
}

std::optional<double> PDFDocumentFile::textBottom(int page, qsizetype start, qsizetype length) const
{
    const QRectF bounds
        = m_document.getSelectionAtIndex(page, static_cast<int>(start), static_cast<int>(length))
              .boundingRectangle();
    if (!bounds.isValid())
        return std::nullopt;
    return bounds.bottom();
}

std::vector<PDFDocumentFile::OutlineItem> PDFDocumentFile::outline() const
{
    QPdfBookmarkModel model;
    model.setDocument(&m_document);
    std::vector<OutlineItem> items;
    collectOutline(model, QModelIndex(), items);
    return items;
}

bool PDFDocumentFile::hasOutline() const
{
    QPdfBookmarkModel model;
    model.setDocument(&m_document);
    // Counting the top level is enough, since a nested item needs a parent there.
    return model.rowCount() > 0;
}

} // namespace plim
