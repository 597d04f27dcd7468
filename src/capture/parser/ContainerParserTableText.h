#pragma once

#include "capture/elements/AXTreeNode.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace plim::ContainerParser {

// The text of a table: a header line of column titles when any shown column has one, then one
// line per row with at least one non-empty cell, cells joined by " | ". Columns that are empty in
// every such row are not shown.
struct TableText {
    QString text;
    std::optional<QString> header;
    // One per rendered row, in order.
    QStringList rows;

    bool operator==(const TableText&) const = default;
};

std::optional<TableText> tableText(
    const QStringList& columnTitles, const std::vector<QStringList>& cellTexts);

// Cells with frames grouped into visual rows: sorted by vertical midpoint, a cell joins the row
// whose first cell's midpoint lies within the larger of 2 points and half the smaller height;
// each row sorted left to right. Cells without a frame are left out.
std::vector<std::vector<const AXTreeNode*>> rowsByPosition(const std::vector<const AXTreeNode*>& cells);

// Cells cut, in order, into rows of `width` cells (at least 1); the last row may be shorter.
std::vector<std::vector<const AXTreeNode*>> chunkedRows(
    const std::vector<const AXTreeNode*>& cells, std::size_t width);

// Field-by-field equality of two subtrees, without recursion.
bool sameTree(const AXTreeNode& a, const AXTreeNode& b);

} // namespace plim::ContainerParser
