#include "app/menubar/MenuBarPopover.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace plim::test {

namespace {

    struct PlacementCase {
        const char* name;
        QRect icon;
        QPoint pointer;
        QRect workArea;
        QRect placed;
    };

    std::ostream& operator<<(std::ostream& out, const PlacementCase& c) { return out << c.name; }

} // namespace

class MenuBarPopoverPlacementTest : public ::testing::TestWithParam<PlacementCase> { };

// The popover keeps clear of the work area's edges, as the desktop's own popovers do: never
// glued to the screen's corner or to the panel the work area ends at.
TEST_P(MenuBarPopoverPlacementTest, OpensByTheIconOrPointerClearOfTheEdges)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(MenuBarPopover::placement(c.icon, c.pointer, QSize(340, 400), c.workArea), c.placed);
}

// A 1280×1024 screen under a 32-high panel at the top (the work area starts below it), unless
// said otherwise; the popover is 340×400 and keeps 8 from the edges.
INSTANTIATE_TEST_SUITE_P(Cases, MenuBarPopoverPlacementTest,
    ::testing::Values(
        PlacementCase { "iconInTheTopRightCorner", QRect(1250, 5, 22, 22), QPoint(), QRect(0, 32, 1280, 992),
            QRect(1280 - 8 - 340, 32 + 8, 340, 400) },
        PlacementCase { "iconInTheMiddleOfThePanel", QRect(600, 5, 22, 22), QPoint(), QRect(0, 32, 1280, 992),
            QRect(600, 40, 340, 400) },
        PlacementCase { "iconOnAPanelThatLeavesTheWorkAreaWhole", QRect(600, 5, 22, 22), QPoint(),
            QRect(0, 0, 1280, 1024), QRect(600, 31, 340, 400) },
        PlacementCase { "iconInTheBottomLeftCorner", QRect(2, 1000, 22, 22), QPoint(), QRect(0, 0, 1280, 992),
            QRect(8, 992 - 8 - 400, 340, 400) },
        PlacementCase { "pointerAtTheTopLeftCorner", QRect(), QPoint(0, 0), QRect(0, 0, 1280, 1024),
            QRect(8, 8, 340, 400) },
        PlacementCase { "workAreaTooSmallForTheMargin", QRect(), QPoint(100, 100), QRect(0, 0, 345, 405),
            QRect(0, 0, 340, 400) }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace plim::test
