/*
 * Turns table cells into text lines, groups loose cells into rows and compares subtrees. Rows come
 * either from the cells' rectangles or from cutting a flat list at a fixed width. Both groupings
 * hand back pointers to the caller's nodes, so those nodes must outlive the result. The text
 * builder works on strings alone and drops blank rows before it decides which columns to show.
 */
#include "capture/parser/ContainerParserTableText.h"

#include <algorithm>

namespace plim::ContainerParser {

namespace {

constexpr double rowTolerance = 2;

bool hasAnyText(const QStringList& row)
{
    return std::any_of(row.begin(), row.end(), [](const QString& cell) { return !cell.isEmpty(); });
}

// Children are compared by count only; sameTree walks into them.
bool sameFields(const AXTreeNode& a, const AXTreeNode& b)
{
    return a.role == b.role && a.subrole == b.subrole && a.title == b.title && a.value == b.value
        && a.number == b.number && a.maxValue == b.maxValue && a.valueDescription == b.valueDescription
        && a.label == b.label && a.url == b.url && a.frame == b.frame && a.selected == b.selected
        && a.truncated == b.truncated && a.children.size() == b.children.size();
}

} // namespace

std::optional<TableText> tableText(const QStringList& columnTitles, const std::vector<QStringList>& cellTexts)
{
    std::vector<const QStringList*> rendered;
    qsizetype widest = 0;
    for (const QStringList& row : cellTexts) {
        if (hasAnyText(row)) {
            rendered.push_back(&row);
            widest = std::max(widest, row.size());
        }
    }
    const qsizetype columns = std::max(columnTitles.size(), widest);
    std::vector<qsizetype> shown;
    // With titles A, B, C and rows (x, empty, y) and (z), column 1 is dropped and the lines are "A
    // | C", "x | y" and "z | ". Short rows are padded so that cells stay under their titles.
    for (qsizetype column = 0; column < columns; ++column) {
        // Without any filled row all columns stay, so a table with titles alone still gives its
        // header line.
        const bool used = rendered.empty()
            || std::any_of(rendered.begin(), rendered.end(),
                [&](const QStringList* row) { return column < row->size() && !(*row)[column].isEmpty(); });
        if (used) {
            shown.push_back(column);
        }
    }

    TableText table;
    QStringList headerCells;
    bool anyTitle = false;
    for (qsizetype column : shown) {
        const QString title = column < columnTitles.size() ? columnTitles[column] : QString();
        anyTitle = anyTitle || !title.isEmpty();
        headerCells.append(title);
    }
    QStringList lines;
    if (anyTitle) {
        table.header = headerCells.join(QStringLiteral(" | "));
        lines.append(*table.header);
    }
    for (const QStringList* row : rendered) {
        QStringList cells;
        for (qsizetype column : shown) {
            cells.append(column < row->size() ? (*row)[column] : QString());
        }
        table.rows.append(cells.join(QStringLiteral(" | ")));
        lines.append(table.rows.back());
    }
    if (lines.isEmpty()) {
        return std::nullopt;
    }
    table.text = lines.join(u'\n');
    return table;
}

std::vector<std::vector<const AXTreeNode*>> rowsByPosition(const std::vector<const AXTreeNode*>& cells)
{
    std::vector<const AXTreeNode*> framed;
    for (const AXTreeNode* cell : cells) {
        if (cell->frame) {
            framed.push_back(cell);
        }
    }
    std::stable_sort(framed.begin(), framed.end(),
        [](const AXTreeNode* a, const AXTreeNode* b) { return a->frame->midY() < b->frame->midY(); });

    std::vector<std::vector<const AXTreeNode*>> rows;
    for (const AXTreeNode* cell : framed) {
        if (!rows.empty()) {
            const Rect& first = *rows.back().front()->frame;
            const Rect& frame = *cell->frame;
            // Heights 20 and 12 give a tolerance of 6, so midpoints 100 and 105 share a row.
            // Comparing with the row's first cell, not its latest, stops a row from drifting: a
            // third cell of height 12 at 110 starts a new one.
            const double tolerance = std::max(rowTolerance, 0.5 * std::min(frame.height(), first.height()));
            if (std::abs(frame.midY() - first.midY()) <= tolerance) {
                rows.back().push_back(cell);
                continue;
            }
        }
        rows.push_back({ cell });
    }
    for (auto& row : rows) {
        std::stable_sort(row.begin(), row.end(),
            [](const AXTreeNode* a, const AXTreeNode* b) { return a->frame->minX() < b->frame->minX(); });
    }
    return rows;
}

std::vector<std::vector<const AXTreeNode*>> chunkedRows(
    const std::vector<const AXTreeNode*>& cells, std::size_t width)
{
    // A width of 0 becomes 1; otherwise start would never advance and the loop would not end.
    const std::size_t size = std::max<std::size_t>(width, 1);
    std::vector<std::vector<const AXTreeNode*>> rows;
    for (std::size_t start = 0; start < cells.size(); start += size) {
        // Five cells at width 2 give the ranges 0 to 2, 2 to 4 and 4 to 5.
        const auto end = cells.begin() + static_cast<std::ptrdiff_t>(std::min(start + size, cells.size()));
        rows.emplace_back(cells.begin() + static_cast<std::ptrdiff_t>(start), end);
    }
    return rows;
}

bool sameTree(const AXTreeNode& a, const AXTreeNode& b)
{
    // Pairs still to compare wait on this explicit stack, so a deep tree cannot exhaust the call
    // stack.
    std::vector<std::pair<const AXTreeNode*, const AXTreeNode*>> pending { { &a, &b } };
    while (!pending.empty()) {
        const auto [left, right] = pending.back();
        pending.pop_back();
        if (left == right) {
            continue;
        }
        if (!sameFields(*left, *right)) {
            return false;
        }
        // sameFields has already matched the child counts, so the index is valid on both sides.
        for (std::size_t i = 0; i < left->children.size(); ++i) {
            pending.emplace_back(&left->children[i], &right->children[i]);
        }
    }
    return true;
}

} // namespace plim::ContainerParser
