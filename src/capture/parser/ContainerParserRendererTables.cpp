/*
 * Turns a table node into one block segment with column titles, row texts and frames. tableSegment
 * sorts the children into columns, rows and a header group, builds rows of cells either from row
 * nodes or from loose cells, and then reads titles and texts. The clip selects rows, not cells: a
 * row that shows is read whole, so its cells stay lined up with the titles. Frames and texts run
 * in parallel by row index, which the last step relies on.
 */
#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserBasics.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTableText.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

#include <algorithm>
#include <limits>

namespace plim::ContainerParser {

namespace {

// A title when there is one, else a label; an empty title is not replaced by the label.
std::optional<QString> namedText(const AXTreeNode& node)
{
    return cleaned(node.title ? node.title : node.label);
}

} // namespace

// Tries the column's own name, then the header cell above it, by name and at last by its text. An
// empty string keeps the column's place when nothing is found.
QString Renderer::columnTitle(const AXTreeNode& column, const AXTreeNode* header) const
{
    if (std::optional<QString> title = namedText(column)) {
        return *title;
    }
    if (!column.frame || header == nullptr) {
        return QString();
    }
    const Rect& frame = *column.frame;
    const AXTreeNode* cell = nullptr;
    for (const AXTreeNode& child : header->children) {
        // The middle of the cell decides: for a column from 100 to 200, a cell from 90 to 150 has
        // its middle at 120 and matches. The first match wins.
        if (child.frame && child.frame->midX() >= frame.minX() && child.frame->midX() <= frame.maxX()) {
            cell = &child;
            break;
        }
    }
    if (cell == nullptr) {
        return QString();
    }
    if (std::optional<QString> title = namedText(*cell)) {
        return *title;
    }
    if (std::optional<QString> text = lineText(textBoxes(*cell, nullptr))) {
        return oneLine(*text);
    }
    return QString();
}

bool Renderer::isTableCell(const AXTreeNode& child, const AXTreeNode* header) const
{
    if (child.role == QStringLiteral("AXColumn")) {
        return false;
    }
    // The header group is itself a child of the table; let through, its titles would come back as
    // a row of data.
    if (header != nullptr && sameTree(child, *header)) {
        return false;
    }
    if (!child.frame) {
        // Without a frame there is no telling whether the cell shows, so it counts only when
        // nothing is clipped.
        return !clip;
    }
    return !isTiny(child.frame);
}

std::vector<const AXTreeNode*> Renderer::visibleRows(const std::vector<AXTreeNode>& children) const
{
    std::vector<const AXTreeNode*> rows;
    for (const AXTreeNode& child : children) {
        if (child.role == QStringLiteral("AXRow") && passesClip(child.frame, clip)) {
            rows.push_back(&child);
        }
    }
    return rows;
}

std::vector<std::vector<const AXTreeNode*>> Renderer::visibleRowGroups(
    const std::vector<std::vector<const AXTreeNode*>>& rows) const
{
    if (!clip) {
        return rows;
    }
    std::vector<std::vector<const AXTreeNode*>> visible;
    for (const auto& row : rows) {
        // One showing cell keeps the whole row. Dropping the others would shift the remaining
        // texts under the wrong titles.
        const bool shows = std::any_of(row.begin(), row.end(), [&](const AXTreeNode* cell) {
            return cell->frame && !isTiny(cell->frame) && passesClip(cell->frame, clip);
        });
        if (shows) {
            visible.push_back(row);
        }
    }
    return visible;
}

QString Renderer::cellText(const AXTreeNode& cell) const
{
    if (std::optional<QString> text = lineText(textBoxes(cell, nullptr))) {
        return oneLine(*text);
    }
    return QString();
}

std::vector<std::vector<QString>> Renderer::cellTexts(const std::vector<std::vector<const AXTreeNode*>>& rows,
    const std::vector<std::optional<Rect>>& frames) const
{
    std::vector<std::vector<QString>> texts;
    texts.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<Rect>& frame = i < frames.size() ? frames[i] : std::nullopt;
        // Under a clip, a row with a proper frame is read with that frame as its clip, so cells
        // cut by the screen edge keep all their text. Rows with a missing, null or very thin frame
        // keep the outer clip.
        const bool ownClip = clip && frame && !frame->isNull() && frame->width() >= 2 && frame->height() >= 2;
        const Renderer row = ownClip ? withClip(frame) : *this;
        std::vector<QString> cells;
        cells.reserve(rows[i].size());
        for (const AXTreeNode* cell : rows[i]) {
            // A cell without text still adds an empty string, so the row keeps its width.
            cells.push_back(row.cellText(*cell));
        }
        texts.push_back(std::move(cells));
    }
    return texts;
}

std::optional<Segment> Renderer::tableSegment(const AXTreeNode& node) const
{
    std::vector<const AXTreeNode*> columns;
    std::vector<const AXTreeNode*> rows;
    for (const AXTreeNode& child : node.children) {
        if (child.role == QStringLiteral("AXColumn")) {
            columns.push_back(&child);
        } else if (child.role == QStringLiteral("AXRow")) {
            rows.push_back(&child);
        }
    }
    // Taken from all rows, not just the shown ones, so that scrolling does not change which group
    // counts as the header.
    std::optional<double> topOfRows;
    for (const AXTreeNode* row : rows) {
        if (row->frame) {
            topOfRows
                = std::min(topOfRows.value_or(std::numeric_limits<double>::infinity()), row->frame->minY());
        }
    }
    const AXTreeNode* header = nullptr;
    if (!columns.empty()) {
        for (const AXTreeNode& child : node.children) {
            if (child.role == QStringLiteral("AXGroup") && child.frame
                && (!topOfRows || child.frame->maxY() <= *topOfRows + 1)) {
                header = &child;
                break;
            }
        }
    }
    std::vector<std::vector<const AXTreeNode*>> cellRows;
    std::vector<std::optional<Rect>> rowFrames;
    std::vector<Rect> frames;
    const std::vector<const AXTreeNode*> shownRows = visibleRows(node.children);
    if (!shownRows.empty()) {
        for (const AXTreeNode* row : shownRows) {
            std::vector<const AXTreeNode*> cells;
            for (const AXTreeNode& cell : row->children) {
                cells.push_back(&cell);
            }
            cellRows.push_back(std::move(cells));
            // rowFrames gets an entry for each row, while frames skips rows without one; the sizes
            // are compared further down for this reason.
            rowFrames.push_back(row->frame);
            if (row->frame) {
                frames.push_back(*row->frame);
            }
        }
    } else {
        // No row node shows, so the direct children are taken as cells, grouped by position or,
        // when there are columns, by the column count.
        std::vector<const AXTreeNode*> cells;
        for (const AXTreeNode& child : node.children) {
            if (isTableCell(child, header)) {
                cells.push_back(&child);
            }
        }
        cellRows
            = visibleRowGroups(columns.empty() ? rowsByPosition(cells) : chunkedRows(cells, columns.size()));
        for (const auto& row : cellRows) {
            // The union starts from the null frame and stays null when no cell of the row has a
            // frame.
            Rect frame = Rect::null();
            for (const AXTreeNode* cell : row) {
                if (cell->frame) {
                    frame = frame.unionWith(*cell->frame);
                }
            }
            rowFrames.push_back(frame);
            frames.push_back(frame);
        }
    }
    if (clip && cellRows.empty()) {
        // Nothing of the table shows: it gives no segment, whatever its titles. Most tables of a
        // long page are outside a one-screen read, and their titles are the costly part.
        return std::nullopt;
    }
    QStringList titles;
    for (const AXTreeNode* column : columns) {
        titles.append(columnTitle(*column, header));
    }
    const std::vector<std::vector<QString>> texts = cellTexts(cellRows, rowFrames);
    std::vector<QStringList> textLists;
    textLists.reserve(texts.size());
    for (const auto& row : texts) {
        textLists.emplace_back(row.begin(), row.end());
    }
    const std::optional<TableText> table = tableText(titles, textLists);

    std::vector<Rect> shownFrames;
    std::vector<Paragraph> parts;
    // The sizes differ when a shown row had no frame. Index i would then pair a frame with another
    // row's text, so only the frames are passed on, without paragraphs.
    if (frames.size() == textLists.size()) {
        // Counts rendered rows only, to index table->rows: if row 1 of three is all empty, row 2
        // reads table->rows[1].
        qsizetype line = 0;
        for (std::size_t i = 0; i < textLists.size(); ++i) {
            const bool rendered = std::any_of(textLists[i].begin(), textLists[i].end(),
                [](const QString& cell) { return !cell.isEmpty(); });
            if (!rendered) {
                continue;
            }
            if (!frames[i].isNull()) {
                shownFrames.push_back(frames[i]);
                if (table) {
                    parts.push_back(Paragraph { frames[i], table->rows[line] });
                }
            }
            // Also advanced for a rendered row with a null frame, since its text still takes a
            // place in the table.
            ++line;
        }
    } else {
        shownFrames = frames;
    }
    if (clip && shownFrames.empty()) {
        return std::nullopt;
    }
    if (!table) {
        return std::nullopt;
    }
    return Segment::block(Segment::Block { table->text, std::move(shownFrames), std::move(parts) });
}

} // namespace plim::ContainerParser
