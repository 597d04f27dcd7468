/*
 * Builds a whole PDF 1.4 file in memory and can put it on disk. makePdf hands a layout to a fresh
 * PdfWriter, which gathers object bodies in one list, numbers them by position, and at the end
 * writes them out followed by a table of their byte offsets. Objects that must refer to each other
 * are reserved first and filled in later, so a number can be used before its text exists.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Small PDF files written by the tests themselves: pages of text lines in Helvetica (an empty
// line leaves a gap, as a paragraph break does), an optional title and an optional outline.
namespace plim::test {

struct PdfOutlineItem {
    QString title;
    // Must be a valid index into PdfLayout::pages, as the lookup does no check of its own.
    int page = 0; // 0-based
    int top = 72; // the destination's distance from the page top, in points
    std::vector<PdfOutlineItem> children;
};

struct PdfLayout {
    std::vector<QStringList> pages;
    std::optional<QString> title;
    std::vector<PdfOutlineItem> outline;
};

// Backslashes are doubled first; done last, that step would also double the ones added before
// parentheses. The text a(b becomes (a\(b). Text should keep to Latin-1, since other characters do
// not survive the conversion.
inline QByteArray pdfString(const QString& text)
{
    QByteArray escaped = text.toLatin1();
    escaped.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
    return "(" + escaped + ")";
}

// One writer makes one file: write() appends to m_objects and never clears it.
class PdfWriter {
public:
    QByteArray write(const PdfLayout& layout)
    {
        // Each page names the page tree as its parent, while the tree lists every page, so the
        // catalog and the tree take numbers 1 and 2 now and get their text later.
        const int catalog = reserve();
        const int pages = reserve();
        const int font = add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        std::vector<int> pageIds;
        for (const QStringList& lines : layout.pages) {
            // The text starts 72 points from the left and at height 720, which is 72 below the top
            // of a 792-point page. Each T* then moves down by the 14 points set with TL.
            QByteArray content = "BT /F1 12 Tf 72 720 Td 14 TL ";
            for (const QString& line : lines)
                content += line.isEmpty() ? QByteArray("T* ") : pdfString(line) + " Tj T* ";
            content += "ET";
            const int stream = add("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n"
                + content + "\nendstream");
            const int page = reserve();
            set(page,
                "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Contents " + ref(stream)
                    + " /Resources << /Font << /F1 " + ref(font) + " >> >> >>");
            pageIds.push_back(page);
        }
        QByteArray kids;
        for (int page : pageIds)
            kids += ref(page) + " ";
        set(pages,
            "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pageIds.size()) + " >>");
        QByteArray catalogText = "<< /Type /Catalog /Pages " + ref(pages);
        // The item list must not be empty below, because its first and last ids are taken.
        if (!layout.outline.empty()) {
            const int root = reserve();
            const std::vector<int> top = outline(layout.outline, root, pageIds);
            set(root,
                "<< /Type /Outlines /First " + ref(top.front()) + " /Last " + ref(top.back()) + " /Count "
                    + QByteArray::number(top.size()) + " >>");
            catalogText += " /Outlines " + ref(root);
        }
        set(catalog, catalogText + " >>");
        std::optional<int> info;
        if (layout.title)
            info = add("<< /Title " + pdfString(*layout.title) + " >>");

        QByteArray out = "%PDF-1.4\n";
        std::vector<qsizetype> offsets;
        for (std::size_t i = 0; i < m_objects.size(); ++i) {
            // The offset is taken before the object is appended, so it points at the object's
            // number.
            offsets.push_back(out.size());
            out += QByteArray::number(static_cast<int>(i + 1)) + " 0 obj\n" + m_objects[i] + "\nendobj\n";
        }
        const qsizetype xref = out.size();
        // The count is one more than the objects, for the free entry 0 that heads the table.
        out += "xref\n0 " + QByteArray::number(static_cast<int>(m_objects.size() + 1))
            + "\n0000000000 65535 f \n";
        // Each entry has to be exactly 20 bytes, so offsets are padded to ten digits: 15 becomes
        // 0000000015.
        for (qsizetype offset : offsets)
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        out += "trailer\n<< /Size " + QByteArray::number(static_cast<int>(m_objects.size() + 1)) + " /Root "
            + ref(catalog) + (info ? " /Info " + ref(*info) : QByteArray()) + " >>\nstartxref\n"
            + QByteArray::number(xref) + "\n%%EOF\n";
        return out;
    }

private:
    static QByteArray ref(int id) { return QByteArray::number(id) + " 0 R"; }
    int reserve()
    {
        m_objects.emplace_back();
        return static_cast<int>(m_objects.size());
    }
    int add(const QByteArray& text)
    {
        m_objects.push_back(text);
        return static_cast<int>(m_objects.size());
    }
    void set(int id, const QByteArray& text) { m_objects[static_cast<std::size_t>(id - 1)] = text; }

    std::vector<int> outline(
        const std::vector<PdfOutlineItem>& items, int parent, const std::vector<int>& pageIds)
    {
        std::vector<int> ids;
        // All siblings get their numbers first, because an item names the one after it.
        for (std::size_t i = 0; i < items.size(); ++i)
            ids.push_back(reserve());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const PdfOutlineItem& item = items[i];
            // PDF heights count up from the page's bottom: a top of 72 gives 792 - 72 = 720.
            QByteArray text = "<< /Title " + pdfString(item.title) + " /Parent " + ref(parent) + " /Dest ["
                + ref(pageIds[static_cast<std::size_t>(item.page)]) + " /XYZ 0 "
                + QByteArray::number(792 - item.top) + " 0]";
            if (i > 0)
                text += " /Prev " + ref(ids[i - 1]);
            if (i + 1 < items.size())
                text += " /Next " + ref(ids[i + 1]);
            if (!item.children.empty()) {
                const std::vector<int> kids = outline(item.children, ids[i], pageIds);
                text += " /First " + ref(kids.front()) + " /Last " + ref(kids.back()) + " /Count "
                    + QByteArray::number(static_cast<int>(kids.size()));
            }
            set(ids[i], text + " >>");
        }
        return ids;
    }

    std::vector<QByteArray> m_objects;
};

inline QByteArray makePdf(const PdfLayout& layout)
{
    return PdfWriter().write(layout);
}

// A short write counts as failure, and earlier content of the file is dropped.
inline bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

} // namespace plim::test
