// The flowing layout: its measuring and placing rules on bare sizes, and the real layout in a
// window, where its height follows the width it is given.
#include "KitTestSupport.h"

#include "app/kit/WrapLayout.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace plim {
namespace {

using test::KitWindow;

// Builds the size list for cases where the children are alike.
std::vector<QSizeF> repeated(int count, QSizeF size)
{
    return std::vector<QSizeF>(std::size_t(count), size);
}

// Input and expected results for one run of the rules. An empty width means no limit and differs
// from a width of 0, which forces a break after each child.
struct MeasureCase {
    std::string name;
    std::vector<QSizeF> sizes;
    std::optional<double> width;
    QSizeF expected;
    std::vector<QPointF> origins; // placed in bounds at (10, 5) of the proposed width (or 1000)
};

void PrintTo(const MeasureCase& value, std::ostream* out)
{
    *out << value.name;
}

class WrapLayoutRuleTest : public testing::TestWithParam<MeasureCase> { };

// Measures and places the same sizes with a spacing of 8, used both between neighbours and between
// lines. The bounds start at (10, 5), so a placement that ignored their origin would fail.
TEST_P(WrapLayoutRuleTest, MeasuresAndPlaces)
{
    const MeasureCase& c = GetParam();
    EXPECT_EQ(WrapLayout::measure(c.sizes, 8, c.width), c.expected);
    const QRectF bounds(10, 5, c.width.value_or(1000), 500);
    EXPECT_EQ(WrapLayout::place(c.sizes, 8, bounds), c.origins);
}

// In the first case 40 + 8 + 40 = 88 fits in 100, but a third child would need 136 and wraps to y
// = 5 + 20 + 8 = 33. The measured width is the proposed 100, not the 88 in use. An exact fit
// stays: 46 + 8 + 46 = 100.
INSTANTIATE_TEST_SUITE_P(Table, WrapLayoutRuleTest,
    testing::Values(MeasureCase { "TwoShareALineTheThirdWraps", repeated(3, { 40, 20 }), 100, { 100, 48 },
                        { { 10, 5 }, { 58, 5 }, { 10, 33 } } },
        MeasureCase { "WithoutAWidthOneLine", repeated(3, { 40, 20 }), std::nullopt, { 136, 20 },
            { { 10, 5 }, { 58, 5 }, { 106, 5 } } },
        MeasureCase { "NoChildren", {}, 100, { 100, 0 }, {} },
        MeasureCase { "NoChildrenNoWidth", {}, std::nullopt, { 0, 0 }, {} },
        MeasureCase { "AWideFirstChildStaysOnTheFirstLine", { { 150, 20 }, { 40, 20 } }, 100, { 100, 48 },
            { { 10, 5 }, { 10, 33 } } },
        MeasureCase { "ZeroWidthPutsEveryChildOnItsOwnLine", repeated(3, { 40, 20 }), 0, { 0, 76 },
            { { 10, 5 }, { 10, 33 }, { 10, 61 } } },
        MeasureCase { "ALineIsAsHighAsItsTallestChild", { { 30, 10 }, { 30, 24 }, { 30, 10 } }, 70,
            { 70, 42 }, { { 10, 5 }, { 48, 5 }, { 10, 37 } } },
        MeasureCase { "AChildThatExactlyFillsTheLineStays", { { 46, 20 }, { 46, 20 } }, 100, { 100, 20 },
            { { 10, 5 }, { 64, 5 } } }),
    [](const testing::TestParamInfo<MeasureCase>& info) { return info.param.name; });

QWidget* block(int width, int height)
{
    auto* widget = new QWidget;
    widget->setFixedSize(width, height);
    return widget;
}

struct WidthCase {
    int width;
    std::vector<QPoint> positions;
    int height;
};

// Four 40-pixel children need 4 × 40 + 3 × 8 = 184, so 200 holds one line. At 100 two fit on each
// line, and at 60 one does, giving 4 × 20 + 3 × 8 = 104 high.
TEST(WrapLayoutTest, RealLayoutWrapsWithHeightForWidth)
{
    const std::vector<WidthCase> cases {
        { 200, { { 0, 0 }, { 48, 0 }, { 96, 0 }, { 144, 0 } }, 20 },
        { 100, { { 0, 0 }, { 48, 0 }, { 0, 28 }, { 48, 28 } }, 48 },
        { 60, { { 0, 0 }, { 0, 28 }, { 0, 56 }, { 0, 84 } }, 104 },
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.width);
        QWidget container;
        auto* wrap = new WrapLayout(8, &container);
        std::vector<QWidget*> children;
        for (int i = 0; i < 4; ++i) {
            children.push_back(block(40, 20));
            wrap->addWidget(children.back());
        }
        EXPECT_TRUE(container.hasHeightForWidth());
        EXPECT_EQ(container.heightForWidth(c.width), c.height);
        container.resize(c.width, c.height);
        // The container is never shown, so the layout has to be run by hand before positions are
        // read.
        wrap->activate();
        for (std::size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(children[i]->pos(), c.positions[i]) << i;
            EXPECT_EQ(children[i]->size(), QSize(40, 20)) << "never shrunk";
        }
    }
}

TEST(WrapLayoutTest, SizeHintIsOneLineAndHiddenChildrenTakeNoRoom)
{
    QWidget container;
    auto* wrap = new WrapLayout(8, &container);
    auto* hidden = block(40, 20);
    wrap->addWidget(block(40, 20));
    wrap->addWidget(hidden);
    wrap->addWidget(block(30, 30));
    // No child is on screen here, as the container is not shown; what sets this one apart is the
    // explicit hide. It leaves the size at 40 + 8 + 30 = 78 but still counts as an item.
    hidden->hide();
    EXPECT_EQ(wrap->sizeHint(), QSize(78, 30));
    // A zero minimum lets a window become narrower than one line, which is what makes wrapping
    // possible.
    EXPECT_EQ(wrap->minimumSize(), QSize(0, 0));
    EXPECT_EQ(wrap->expandingDirections(), Qt::Orientations());
    EXPECT_EQ(wrap->count(), 3);
}

TEST(WrapLayoutTest, NarrowingTheWindowPushesWhatFollowsDown)
{
    KitWindow window(Appearance::light, 0);
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(8, chips);
    for (int i = 0; i < 6; ++i) {
        wrap->addWidget(block(50, 20));
    }
    auto* below = new QLabel(QStringLiteral("below"));
    window.add(chips);
    window.add(below);

    window.showAt(400); // 6 × 50 + 5 × 8 = 340: one line
    const int oneLine = below->y();
    EXPECT_EQ(chips->height(), 20);

    // Two children take 108 of the 150 and a third would need 166. Three lines are 3 × 20 + 2 × 8
    // = 76 high, 56 more than the single line, and the label must move down by exactly that.
    window.resize(150, window.heightForWidth(150)); // two a line: three lines
    window.column()->activate();
    EXPECT_EQ(chips->height(), 76);
    EXPECT_EQ(below->y(), oneLine + 56);
}

} // namespace
} // namespace plim
