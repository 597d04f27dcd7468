// The hanging tag's shape and eyelet, its spring swing, and the in-window aim outline.
#include "KitTestSupport.h"

#include "app/foundation/AccessibilityHiding.h"
#include "app/foundation/Theme.h"
#include "app/kit/AimOutline.h"
#include "app/kit/HangingTagShape.h"
#include "app/kit/KitLabel.h"
#include "app/kit/TagEyelet.h"
#include "app/kit/TagSwing.h"

#include <QAccessible>
#include <QGraphicsEffect>
#include <QLabel>

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace plim {
namespace {

using test::KitClock;
using test::KitWindow;

// Pins down the hanging tag's geometry and motion with worked numbers, then checks that the
// widgets follow them. The shape, eyelet and spring are tested as plain calculations, and the
// swing's transforms then serve as the expected values for the running TagSwing. Timed tests take
// their motion from a KitClock: advancing it runs the scheduled frames on virtual time, so state
// can be read right after without waiting. Several end by checking that no effect or scheduled job
// is left behind once movement stops.
struct ShapeCase {
    std::string name;
    HangingTagShape shape;
    QRectF rect;
    QRectF outline;
    std::vector<QPointF> inside;
    std::vector<QPointF> outside;
};

// GoogleTest finds this by the namespace of ShapeCase, so it has to stay beside the struct. A
// failing row then prints its name instead of raw bytes.
void PrintTo(const ShapeCase& value, std::ostream* out)
{
    *out << value.name;
}

class HangingTagShapeTest : public testing::TestWithParam<ShapeCase> { };

TEST_P(HangingTagShapeTest, OutlineAndCorners)
{
    const ShapeCase& c = GetParam();
    const QPainterPath path = c.shape.path(c.rect);
    // The bounds say nothing about the corners, because a rounded corner still touches both sides.
    // The point lists below cover those.
    EXPECT_EQ(path.boundingRect(), c.outline);
    for (const QPointF& point : c.inside) {
        EXPECT_TRUE(path.contains(point)) << point.x() << "," << point.y();
    }
    for (const QPointF& point : c.outside) {
        EXPECT_FALSE(path.contains(point)) << point.x() << "," << point.y();
    }
}

// In the first row (1.5, 1.5) is about 3.5 from the centre (4, 4) of the tight corner, so a radius
// of 4 holds it. (1.5, 98.5) is about 17.7 from (14, 86), outside a radius of 14. In the last row
// an inset of 30 takes 60 from a side of 50, and the path must come out empty rather than
// inverted; with no points listed, its bounds are the whole check.
INSTANTIATE_TEST_SUITE_P(Table, HangingTagShapeTest,
    testing::Values(
        // A tight top-left corner where the tag hangs, three round ones.
        ShapeCase { "TightHangingCorner", { 4, 14, 0 }, { 0, 0, 200, 100 }, { 0, 0, 200, 100 },
            { { 1.5, 1.5 } }, { { 198.5, 1.5 }, { 198.5, 98.5 }, { 1.5, 98.5 } } },
        ShapeCase { "InsetByOne", { 4, 14, 1 }, { 0, 0, 200, 100 }, { 1, 1, 198, 98 }, { { 2.5, 2.5 } },
            { { 0.5, 50 }, { 199.5, 50 }, { 100, 0.5 } } },
        ShapeCase { "RadiiCutToTheShortSide", { 6, 80, 0 }, { 0, 0, 120, 40 }, { 0, 0, 120, 40 },
            { { 60, 20 } }, { { 119, 1 } } },
        ShapeCase { "NothingLeftAfterTheInset", { 4, 14, 30 }, { 0, 0, 50, 50 }, { 0, 0, 0, 0 }, {}, {} }),
    [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

TEST(HangingTagShapeTest, InsettingGrowsTheInsetAndKeepsTheRadii)
{
    const HangingTagShape shape { 6, 16, 1 };
    // Insets add up, 1 + 2 = 3, while the radii 6 and 16 pass through unchanged.
    EXPECT_EQ(shape.insetBy(2), (HangingTagShape { 6, 16, 3 }));
    // A stroke of width w inside the shape follows the shape inset by w / 2.
    const QRectF rect(0, 0, 360, 120);
    // With a pen 0.5 wide the path runs from 0.25 to 359.75 across, so the outer edge of the
    // stroke falls on the edge of the tag.
    EXPECT_EQ((HangingTagShape { 6, 16, 0 }).insetBy(0.25).path(rect).boundingRect(),
        rect.adjusted(0.25, 0.25, -0.25, -0.25));
}

TEST(TagEyeletTest, SitsNinePointsInFromTheCorner)
{
    QWidget tag;
    auto* eyelet = new TagEyelet(&tag);
    eyelet->placeAtCorner(QPointF(18, 18));
    // The corner at 18 plus 9 gives 27, and half of the 11 wide box puts the centre at 27 + 5.5 =
    // 32.5. The swing tests below use that centre as their pivot.
    EXPECT_EQ(eyelet->geometry(), QRect(27, 27, 11, 11));
    EXPECT_EQ(TagEyelet::centreFor(QPointF(18, 18)), QPointF(32.5, 32.5));
    EXPECT_TRUE(isHiddenFromAccessibility(*eyelet));
    // The eyelet lies on top of the tag, so presses on it have to reach the tag beneath.
    EXPECT_TRUE(eyelet->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(SpringCurveTest, OvershootsAndSettlesInAboutASecond)
{
    const SpringCurve& spring = TagSwing::spring();
    // Displacement is the share of the starting offset still left: 1 at the start, 0 at rest and
    // negative beyond the resting place.
    EXPECT_EQ(spring.displacementAt(0), 1);
    double lowest = 1;
    for (double t = 0; t < 1; t += 0.005) {
        lowest = std::min(lowest, spring.displacementAt(t));
    }
    EXPECT_LT(lowest, -0.1) << "the tag swings past its resting place";
    const double settle = spring.settlingDuration();
    EXPECT_GT(settle, 0.9);
    EXPECT_LT(settle, 1.1);
    // A swinging spring crosses zero long before it rests, so one small reading proves little. The
    // whole second after the settling time has to stay within 0.001.
    for (double t = settle; t < settle + 1; t += 0.01) {
        EXPECT_LE(std::abs(spring.displacementAt(t)), 0.001) << t;
    }
    // Without overshoot the same rule holds.
    const SpringCurve stiff { 40, 100, 1 };
    EXPECT_LE(std::abs(stiff.displacementAt(stiff.settlingDuration())), 0.0011);
    // Still above 0.001 at nine tenths of the time: together with the check before it, this shows
    // that the settling time is neither too short nor padded.
    EXPECT_GT(stiff.displacementAt(stiff.settlingDuration() * 0.9), 0.001);
}

TEST(TagSwingTest, StartsRaisedAndTurnedAboutTheEyelet)
{
    const QPointF pivot(32.5, 32.5);
    const QTransform start = TagSwing::transformAt(0, pivot);
    // The eyelet only rises.
    EXPECT_NEAR(start.map(pivot).x(), pivot.x(), 1e-9);
    // A turn about the pivot leaves the pivot where it is, so what remains here is the lift of 6
    // alone.
    EXPECT_NEAR(start.map(pivot).y(), pivot.y() - 6, 1e-9);
    // The free end is turned up, 7 degrees counter-clockwise on screen.
    const QPointF end = start.map(pivot + QPointF(300, 0));
    // Screen y grows downwards, so the end's y is taken from the raised pivot's y to make an
    // upward turn positive. The end lies 300 * sin 7°, about 36.6, above the pivot.
    EXPECT_NEAR(std::atan2(pivot.y() - 6 - end.y(), end.x() - pivot.x()) * 180 / M_PI, 7, 1e-6);
    // The spring may still hold up to 0.001 at its settling time. The transform must drop that
    // rest, or the tag would stay slightly turned.
    EXPECT_TRUE(TagSwing::transformAt(TagSwing::spring().settlingDuration(), pivot).isIdentity());
}

TEST(TagSwingTest, DrawsTheViewTurnedUntilItSettles)
{
    KitClock time;
    QWidget view;
    view.resize(396, 200);
    TagSwing swing(view, QPointF(32.5, 32.5), time.motion);
    swing.start();
    EXPECT_TRUE(swing.isSwinging());
    ASSERT_NE(view.graphicsEffect(), nullptr);
    const QPointF freeEnd(380, 150);
    EXPECT_EQ(swing.currentTransform(), TagSwing::transformAt(0, QPointF(32.5, 32.5)));

    time.advance(0.1);
    const QPointF drawn = swing.currentTransform().map(freeEnd);
    const QPointF expected = TagSwing::transformAt(0.1, QPointF(32.5, 32.5)).map(freeEnd);
    EXPECT_NEAR(drawn.x(), expected.x(), 1e-6);
    EXPECT_NEAR(drawn.y(), expected.y(), 1e-6);
    // Without this, two transforms that both did nothing would pass the comparison above.
    EXPECT_GT(std::abs(drawn.y() - freeEnd.y()), 1);

    // This brings the total to 1.1 s, and the spring test holds the settling time below that.
    time.advance(1.0);
    EXPECT_FALSE(swing.isSwinging());
    EXPECT_EQ(view.graphicsEffect(), nullptr) << "the picture is dropped once the tag hangs still";
    EXPECT_EQ(time.scheduler.pendingCount(), 0U);
}

// Each frame of the swing turns the same picture of the view; the view is drawn into it again only
// when something else asks for a draw (its content changed).
TEST(TagSwingTest, DrawsThePictureOnceAndAgainOnlyWhenTheContentChanges)
{
    KitClock time;
    QWidget view;
    view.resize(396, 200);
    auto* label = new QLabel(QStringLiteral("first"), &view);
    TagSwing swing(view, QPointF(32.5, 32.5), time.motion);
    swing.start();
    // The view is never shown, so grabbing it is what makes it paint through the effect.
    view.grab();
    EXPECT_EQ(swing.picturesDrawn(), 1);
    // A frame and a half each time, so that every step holds at least one frame of the swing.
    for (int frame = 0; frame < 5; ++frame) {
        time.advance(TagSwing::frameInterval * 1.5);
        // Once the swing had ended the count would stand still for the wrong reason, so the loop
        // insists that it is still running.
        ASSERT_TRUE(swing.isSwinging());
        view.grab();
    }
    EXPECT_EQ(swing.picturesDrawn(), 1) << "the frames of the swing drew the view again";

    label->setText(QStringLiteral("second"));
    view.grab();
    EXPECT_EQ(swing.picturesDrawn(), 2);
    time.advance(TagSwing::frameInterval * 1.5);
    view.grab();
    // The new text costs one picture, and the frames after it go back to reusing that picture.
    EXPECT_EQ(swing.picturesDrawn(), 2);
}

TEST(TagSwingTest, ReduceMotionKeepsTheTagStill)
{
    KitClock time;
    // The preference has to be set before start(), which then neither installs an effect nor
    // begins a swing.
    time.preferences.reduceMotion = true;
    QWidget view;
    TagSwing swing(view, QPointF(32.5, 32.5), time.motion);
    swing.start();
    EXPECT_FALSE(swing.isSwinging());
    EXPECT_EQ(view.graphicsEffect(), nullptr);
}

TEST(TagSwingTest, AViewThatGoesFirstEndsTheSwing)
{
    KitClock time;
    auto* view = new QWidget;
    TagSwing swing(*view, QPointF(32.5, 32.5), time.motion);
    swing.start();
    // The swing still refers to the view here. The next advance would run its frames, so it must
    // have noticed the deletion by then; its own destructor also runs after the view is gone.
    delete view;
    time.advance(0.1);
    EXPECT_FALSE(swing.isSwinging());
}

struct PhaseCase {
    double seconds;
    bool reduceMotion;
    double phase;
};

TEST(AimOutlineTest, DashesMarchTwentyPointsEveryPointSixSeconds)
{
    // The phase falls by 20 over 0.6 s and then starts again: 0.15 / 0.6 * 20 gives -5. At 600.15
    // s a thousand full rounds have passed, and the same -5 must come out.
    const std::vector<PhaseCase> cases {
        { 0, false, 0 },
        { 0.15, false, -5 },
        { 0.3, false, -10 },
        { 0.45, false, -15 },
        { 0.6, false, 0 },
        { 600.15, false, -5 },
        { 0.15, true, 0 },
        { 0.45, true, 0 },
    };
    for (const PhaseCase& c : cases) {
        EXPECT_NEAR(AimOutline::dashPhase(c.seconds, c.reduceMotion), c.phase, 1e-6) << c.seconds;
    }
    // Drawings 0.3 s apart look the same: the phase differs by one whole dash period (10).
    const double a = AimOutline::dashPhase(12.1, false);
    // The two phases are about -3.33 and -13.33.
    const double b = AimOutline::dashPhase(12.4, false);
    EXPECT_NEAR(std::fmod(std::abs(a - b), 10), 0, 1e-6);
}

TEST(AimOutlineTest, CaptionChipOnlyWithACaption)
{
    KitClock time;
    KitWindow window;
    // No caption and an empty caption are different cases: the first makes no chip, the second
    // makes a chip without text that still takes up room below the box.
    auto* bare = new AimOutline(std::nullopt, new QLabel(QStringLiteral("Paragraph")), time.motion);
    auto* empty = new AimOutline(QString(), new QLabel(QStringLiteral("Paragraph")), time.motion);
    auto* captioned
        = new AimOutline(QStringLiteral("Paragraph · Safari"), new QLabel(QStringLiteral("x")), time.motion);
    window.add(bare, Qt::AlignLeft);
    window.add(empty, Qt::AlignLeft);
    window.add(captioned, Qt::AlignLeft);
    window.showAt(400);

    EXPECT_EQ(bare->captionChip(), nullptr);
    EXPECT_EQ(bare->height(), bare->outlinedBox()->height());
    ASSERT_NE(empty->captionChip(), nullptr);
    EXPECT_EQ(empty->captionChip()->size(), QSize(16, 20));
    EXPECT_EQ(empty->captionChip()->y(), empty->outlinedBox()->height() + 6);
    ASSERT_NE(captioned->captionChip(), nullptr);
    EXPECT_EQ(captioned->captionChip()->height(), 20);
    EXPECT_EQ(captioned->captionChip()->x(), 0);
    EXPECT_EQ(captioned->captionChip()->resolvedColor(), Theme::onAccent().color(Appearance::light));

    // The content sits 6 points in; the caption is read, the border is not.
    QWidget* content = bare->outlinedBox()->findChild<QLabel*>();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->pos(), QPoint(6, 6));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(captioned->captionChip())->text(QAccessible::Name),
        QStringLiteral("Paragraph · Safari"));
}

TEST(AimOutlineTest, MarchesWhileShownAndStandsStillWithReduceMotion)
{
    for (const bool reduce : { false, true }) {
        SCOPED_TRACE(reduce);
        KitClock time;
        time.preferences.reduceMotion = reduce;
        // The phase is counted from this reference date, so starting the clock there makes the
        // first drawn phase 0.
        time.clock.setNow(Date { KitMotion::referenceDateSince1970 });
        KitWindow window;
        auto* outline = new AimOutline(std::nullopt, new QLabel(QStringLiteral("Paragraph")), time.motion);
        window.add(outline, Qt::AlignLeft);
        window.showAt(300);
        // Marching holds under reduced motion too; it is the drawn phase that stays at 0.
        // Otherwise the frame at 0.2 s gives about -6.67.
        EXPECT_TRUE(outline->isMarching());
        EXPECT_NEAR(outline->drawnPhase(), 0, 1e-4);
        // Frames come every 1/30 s: the last one before 0.21 s is the one at 0.2 s.
        time.advance(0.21);
        EXPECT_NEAR(outline->drawnPhase(), reduce ? 0 : -20 * 0.2 / 0.6, 1e-4);
        window.hide();
        EXPECT_FALSE(outline->isMarching());
        // Hiding has to cancel the next frame as well, or an unseen outline would keep the
        // scheduler busy.
        EXPECT_EQ(time.scheduler.pendingCount(), 0U);
    }
}

} // namespace
} // namespace plim
