#include "capture/support/ParserTreeBuilder.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTableText.h"

#include <gtest/gtest.h>

namespace plim::test {
namespace {

using namespace ContainerParser;

const Renderer plainTables = Renderer::forParse(std::nullopt);

Ax cell(const char* content, double x, double y, double width = 90, double height = 20)
{
    return node("AXCell", { text(content).at(x + 2, y + 2, width - 4, height - 4) }).at(x, y, width, height);
}

Ax row(double y, std::initializer_list<Ax> cells)
{
    return node("AXRow", cells).at(0, y, 300, 20);
}

std::optional<QString> tableOf(const AXTreeNode& table, const Renderer& renderer = plainTables)
{
    const std::optional<Segment> segment = renderer.tableSegment(table);
    if (!segment) {
        return std::nullopt;
    }
    return segment->asBlock()->text;
}

TEST(ContainerParserTableText, ShownColumnsAndHeader)
{
    EXPECT_EQ(tableText({ "A", "B" }, { { "1", "" }, { "2", "" } })->text, "A\n1\n2");
    EXPECT_EQ(tableText({ "A", "B" }, {})->text, "A | B");
    EXPECT_EQ(tableText({}, { { "", "x", "" }, { "y" } })->text, " | x\ny | ");
    EXPECT_FALSE(tableText({ "", "" }, { { "", "" } }));
    const std::optional<TableText> full = tableText({ "", "Title" }, { { "a", "b", "c" } });
    EXPECT_EQ(full->header, " | Title | ");
    EXPECT_EQ(full->rows, QStringList { "a | b | c" });
}

TEST(ContainerParserTables, RowsWithTitledColumns)
{
    const AXTreeNode table = node("AXTable",
        {
            node("AXColumn").title(" Name ").at(0, 0, 100, 80),
            node("AXColumn").title("Notes").at(100, 0, 100, 80),
            row(20, { cell("Ann", 0, 20), cell("", 100, 20) }),
            row(40, { cell("Bob", 0, 40), cell("", 100, 40) }),
            row(60, { cell("", 0, 60), cell("", 100, 60) }),
        });
    // The empty column goes with its title; the empty row gives no line, frame or part.
    const std::optional<Segment> segment = plainTables.tableSegment(table);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->asBlock()->text, "Name\nAnn\nBob");
    EXPECT_EQ(segment->asBlock()->frames, (std::vector<Rect> { Rect(0, 20, 300, 20), Rect(0, 40, 300, 20) }));
    EXPECT_EQ(segment->asBlock()->parts,
        (std::vector<Paragraph> { { Rect(0, 20, 300, 20), "Ann" }, { Rect(0, 40, 300, 20), "Bob" } }));
}

TEST(ContainerParserTables, HeaderLineAloneAndRowWithoutFrame)
{
    const AXTreeNode titlesOnly
        = node("AXTable", { node("AXColumn").title("When"), node("AXColumn").label("What") });
    EXPECT_EQ(tableOf(titlesOnly), "When | What");

    // A visible row without a frame: every row frame is listed and there are no parts.
    const AXTreeNode mixed = node("AXTable",
        {
            node("AXRow", { cell("framed", 0, 0) }).at(0, 0, 300, 20),
            node("AXRow", { node("AXCell", { text("loose") }) }),
        });
    const std::optional<Segment> segment = plainTables.tableSegment(mixed);
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->asBlock()->text, "framed\nloose");
    EXPECT_EQ(segment->asBlock()->frames, (std::vector<Rect> { Rect(0, 0, 300, 20) }));
    EXPECT_TRUE(segment->asBlock()->parts.empty());
}

TEST(ContainerParserTables, CellTextsAreOneLine)
{
    const AXTreeNode table = node("AXTable",
        {
            node("AXRow",
                {
                    node("AXCell", { text("first").at(0, 0, 80, 16), text("second").at(0, 20, 80, 16) })
                        .at(0, 0, 90, 40),
                })
                .at(0, 0, 300, 40),
        });
    EXPECT_EQ(tableOf(table), "first second");
}

TEST(ContainerParserTables, GridCellsByPosition)
{
    // Two visual lines 20 apart, cells 16 high; midpoints of one line differ by up to 8.
    const AXTreeNode grid = node("AXGrid",
        {
            text("b2").at(100, 28, 40, 16),
            text("a2").at(100, 0, 40, 16),
            text("a1").at(0, 8, 40, 16),
            text("b1").at(0, 20, 40, 16),
        });
    EXPECT_EQ(tableOf(grid), "a1 | a2\nb1 | b2");
}

TEST(ContainerParserTables, RowsByPositionTolerance)
{
    auto rowsOf = [](std::vector<AXTreeNode> cells) {
        std::vector<const AXTreeNode*> pointers;
        for (const AXTreeNode& cell : cells) {
            pointers.push_back(&cell);
        }
        std::vector<std::size_t> sizes;
        for (const auto& row : rowsByPosition(pointers)) {
            sizes.push_back(row.size());
        }
        return sizes;
    };
    using Sizes = std::vector<std::size_t>;
    EXPECT_EQ(rowsOf({ Ax("AXCell").at(0, 0, 10, 30), Ax("AXCell").at(20, 15, 10, 10) }), Sizes { 2 });
    EXPECT_EQ(rowsOf({ Ax("AXCell").at(0, 0, 10, 30), Ax("AXCell").at(20, 16, 10, 10) }), Sizes({ 1, 1 }));
    EXPECT_EQ(rowsOf({ Ax("AXCell").at(0, 0, 10, 3), Ax("AXCell").at(20, 2, 10, 3) }), Sizes { 2 });
    EXPECT_EQ(rowsOf({ Ax("AXCell").at(0, 0, 10, 3), Ax("AXCell").at(20, 2.5, 10, 3) }), Sizes({ 1, 1 }));
    EXPECT_EQ(rowsOf({ Ax("AXCell"), Ax("AXCell").at(0, 0, 10, 10) }), Sizes { 1 });

    // Equal minX keeps the vertical order.
    const AXTreeNode upper = Ax("AXCell").title("upper").at(0, 0, 10, 10);
    const AXTreeNode lower = Ax("AXCell").title("lower").at(0, 1, 10, 10);
    const auto rows = rowsByPosition({ &lower, &upper });
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<const AXTreeNode*> { &upper, &lower }));
}

TEST(ContainerParserTables, CellsChunkedByColumnCount)
{
    // Three columns and no visible rows: seven cells make rows of 3, 3 and 1.
    AXTreeNode table = node(
        "AXTable", { node("AXColumn").title("A"), node("AXColumn").title("B"), node("AXColumn").title("C") });
    for (int i = 1; i <= 7; ++i) {
        table.children.push_back(text(""));
        table.children.back().value = QString::number(i);
    }
    EXPECT_EQ(tableOf(table), "A | B | C\n1 | 2 | 3\n4 | 5 | 6\n7 |  | ");
    EXPECT_EQ(chunkedRows({ nullptr, nullptr, nullptr }, 0).size(), 3u);
}

TEST(ContainerParserTables, ColumnTitlesFromTheHeaderGroup)
{
    const AXTreeNode header = group({
                                        text("Left").at(0, 0, 100, 20),
                                        group().title("  Right   side ").at(150, 0, 100, 20),
                                    })
                                  .at(0, 0, 300, 20);
    const AXTreeNode edge = node("AXColumn").at(0, 0, 50, 100);
    EXPECT_EQ(plainTables.columnTitle(edge, &header), "Left"); // midpoint 50 lies on the column's maxX
    EXPECT_EQ(plainTables.columnTitle(node("AXColumn").at(150, 0, 100, 100), &header), "Right side");
    EXPECT_EQ(plainTables.columnTitle(node("AXColumn").at(400, 0, 100, 100), &header), "");
    EXPECT_EQ(plainTables.columnTitle(node("AXColumn").title("   "), &header), "");
    // An empty title is not replaced by the label, but the header still answers.
    EXPECT_EQ(
        plainTables.columnTitle(node("AXColumn").title("").label("Label").at(0, 0, 100, 100), &header), "Left");
}

TEST(ContainerParserTables, TheHeaderGroupIsNoCell)
{
    AXTreeNode table = node("AXTable",
        {
            node("AXColumn").at(0, 0, 100, 60),
            group({ text("Head").at(0, 0, 100, 20) }).at(0, 0, 100, 20),
            text("body").at(0, 30, 100, 20),
        });
    EXPECT_EQ(tableOf(table), "Head\nbody");
    EXPECT_FALSE(plainTables.isTableCell(table.children[1], &table.children[1]));
    EXPECT_TRUE(plainTables.isTableCell(table.children[2], &table.children[1]));
    EXPECT_FALSE(plainTables.isTableCell(table.children[0], nullptr));
}

TEST(ContainerParserTables, ClipDecidesWhatShows)
{
    const AXTreeNode table = node("AXTable",
        {
            row(0, { cell("top", 0, 0) }),
            row(100, { cell("below", 0, 100) }),
        });
    EXPECT_EQ(tableOf(table, Renderer::forParse(Rect(0, 0, 400, 50))), "top");
    // Nothing visible: no segment, and the walk goes on into the table's children.
    const AXTreeNode hidden
        = node("AXTable", { row(500, { cell("far", 0, 500) }), text("tiny").at(0, 0, 2, 2) });
    EXPECT_FALSE(plainTables.withClip(Rect(0, 0, 400, 50)).tableSegment(hidden));
    // Its column titles alone do not make a table show under a clip.
    const AXTreeNode titledHidden = node(
        "AXTable", { node("AXColumn").title("When").at(0, 500, 100, 40), row(520, { cell("far", 0, 520) }) });
    EXPECT_FALSE(plainTables.withClip(Rect(0, 0, 400, 50)).tableSegment(titledHidden));
    EXPECT_EQ(tableOf(titledHidden), "When\nfar");
    // Cells without rows under a clip: only those that show.
    const AXTreeNode grid
        = node("AXGrid", { text("in").at(0, 0, 40, 16), text("out").at(0, 200, 40, 16), text("nowhere") });
    EXPECT_EQ(tableOf(grid, Renderer::forParse(Rect(0, 0, 400, 50))), "in");
}

// A GTK tree view (a file manager's detailed list): no rows and no columns, the header's cells and
// then each row's cells straight under the table, every cell holding its text in its own name, the
// file's name in a cell nested in a cell beside its icon's. Read by the cells' places, a region
// over some of the rows gives those rows, each a line, and nothing of the header or the rows
// beside the region.
TEST(ContainerParserTables, CellsHoldingTheirOwnTextUnderTheTableGiveTheirRows)
{
    const char* names[] = { "file-01-report.txt", "file-02-report.txt", "file-03-report.txt", "file-04-report.txt" };
    Ax table = node("AXTable",
        {
            node("AXCell").title("Name").at(0, 0, 140, 25),
            node("AXCell").title("Size").at(140, 0, 60, 25),
            node("AXCell").title("Type").at(200, 0, 140, 25),
        });
    for (int row = 0; row < 4; ++row) {
        const double y = 26 + 28 * row;
        table.with({
            node("AXCell", { node("AXCell").at(2, y, 26, 26), node("AXCell").title(names[row]).at(28, y, 115, 26) })
                .at(2, y, 137, 26),
            node("AXCell").title("2 bytes").at(142, y, 59, 26),
            node("AXCell").title("plain text document").at(202, y, 135, 26),
        });
    }
    const AXTreeNode window = node("AXWindow", { node("AXScrollArea", { table }).at(0, 0, 400, 200) })
                                  .at(0, 0, 400, 200);

    struct Case {
        const char* name;
        std::optional<Rect> clip;
        QString text;
    };
    const Case cases[] = {
        { "the whole list", std::nullopt,
            "Name | Size | Type\n"
            "file-01-report.txt | 2 bytes | plain text document\n"
            "file-02-report.txt | 2 bytes | plain text document\n"
            "file-03-report.txt | 2 bytes | plain text document\n"
            "file-04-report.txt | 2 bytes | plain text document" },
        { "the second and third rows", Rect(0, 56, 400, 54),
            "file-02-report.txt | 2 bytes | plain text document\n"
            "file-03-report.txt | 2 bytes | plain text document" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(ContainerParser::parse(capture(window, each.clip)), each.text);
    }
}

} // namespace
} // namespace plim::test
