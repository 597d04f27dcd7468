/*
 * Checks what a probe finds under a point: the viewport that would scroll, a smaller element
 * inside it whose movement can be followed, and a narrow strip of the screen to watch. Each test
 * asks about points in a simulated accessibility tree that the fixture loads, some after changing
 * an attribute of it. The probe climbs from the element under the point to choose the viewport,
 * clips it to the screens, and looks below it for the element to track. Changes to the tree last
 * until the end of their test, so the order of the steps within a test matters.
 */
#include "capture/support/CaptureFixture.h"

#include "capture/scrolling/ScrollAreaProbe.h"
#include "platform/sim/SimScreenCapture.h"

#include <limits>
#include <memory>

namespace plim {
namespace {

using test::AccessibilityFixture;

// One screen of 1440 x 900 at the origin and a second one to its right.
const std::vector<ScrollAreaProbe::ScreenEntry> twoScreens { { 1, Rect(0, 0, 1440, 900) },
    { 2, Rect(1440, 0, 1000, 800) } };

class ScrollAreaProbeTest : public AccessibilityFixture {
protected:
    // Loads the tree the tests share. The names after # are the handles by which they change
    // elements and recognise the tracked one. Frames are x, y, width, height with y growing
    // downwards. The process identifier set first is that of the last program in the tree, which
    // makes its window the program's own.
    ScrollAreaProbeTest()
    {
        m_platform.workspace().setCurrentProcessIdentifier(4242);
        sim().load(QStringLiteral(R"(
app pid=100 name="Reader" #reader
  AXWindow frame=0,0,1000,800 #window
    AXScrollArea frame=0,100,1000,600 #scroll
      AXGroup frame=0,100,1000,2000 #content
        AXStaticText value="first" frame=100,400,300,20 #line
        AXGroup frame=600,400,300,320 #tall
        AXGroup frame=100,500,200,100 opaque #pair
          AXGroup frame=100,500,100,100 #left
          AXGroup frame=150,500,100,100 #right
        AXGroup frame=100,640,200,60 opaque #box
          AXGroup frame=100,650,0.5,40 #sliver
    AXGroup frame=0,700,1000,100 #footer
      AXButton frame=10,710,50,20 #button
app pid=200 name="Plain" #plain
  AXWindow frame=2000,0,400,400 #plainWindow
    AXGroup frame=2000,0,400,300 #big
      AXGroup frame=2000,0,400,240 #panel
        AXStaticText value="x" frame=2010,10,100,20 #plainText
    AXGroup frame=2000,300,400,100 #small
app pid=300 name="Lister" #lister
  AXWindow frame=1500,450,400,300 #listWindow
    AXGroup frame=1500,450,400,300 #listPanel
      AXList frame=1510,500,300,100 #list
        AXGroup title="Row 01" frame=1510,500,300,14 #row1
        AXGroup title="Row 02" frame=1510,514,300,14 #row2
    AXScrollArea frame=1510,620,300,100 #listScroll
      AXList frame=1510,620,300,400 #scrolledList
        AXGroup title="Row 01" frame=1510,620,300,14 #scrolledRow1
app pid=400 name="Editor" #editor
  AXWindow frame=100,1000,1100,500 #editorWindow
    AXGroup frame=114,1072,1047,335 #tabPage
      AXGroup frame=114,1072,1047,29 #tabBar
      AXTextArea value="Line 01" frame=116,1101,1043,304 #document
    AXTextArea value="opened" frame=116,1410,1043,80 #log
app pid=4242 name="Plim" #plim
  AXWindow frame=1000,820,200,60 #own
)"));
    }

    // Builds a new probe for each call, so nothing is carried over between calls but the state of
    // the platform. The probe is gone when this returns, and the tests go on to use the result
    // without it.
    std::optional<ScrollAreaProbe::Found> probeAt(
        Point point, const std::vector<ScrollAreaProbe::ScreenEntry>& screens = twoScreens)
    {
        const ScrollAreaProbe probe(
            ax(), m_platform.workspace(), m_capture, m_platform.scheduler(), m_platform.clock());
        // The samples are dropped, as the tests look at where the strip lies and not at what it
        // shows.
        return probe.probeScrollArea(point, screens, StripProbe::Access::granted, [](StripProbe::Sample) {});
    }

    sim::SimScreenCapture m_capture { m_platform.screens(), m_platform.permissions(),
        m_platform.scheduler() };
};

TEST_F(ScrollAreaProbeTest, FindsTheScrollAreaTheTrackedElementAndTheStrip)
{
    const std::optional<ScrollAreaProbe::Found> found = probeAt(Point { 200, 410 });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->viewport, Rect(0, 100, 1000, 600));
    EXPECT_EQ(nameOf(found->element), QStringLiteral("line"));
    EXPECT_EQ(found->elementFrame, Rect(100, 400, 300, 20));
    ASSERT_NE(found->stripProbe, nullptr);
    EXPECT_EQ(found->stripProbe->displayID(), 1u);
    // 48 wide and centred on x 200, so from 176 to 224, over the viewport's full height. This
    // screen starts at the origin, so local and global points are the same.
    EXPECT_EQ(found->stripProbe->local(), Rect(176, 100, 48, 600));
}

TEST_F(ScrollAreaProbeTest, DescendsToTheSmallestChildUnderThePoint)
{
    struct Case {
        Point point;
        const char* tracked;
    };
    // Left and right are both 100 x 100 and share x 150 to 200, so at 170 the order in the tree
    // decides. The sliver does lie under (100.2, 660), but at 0.5 wide it is passed over for the
    // box around it. The limit on height is half of the viewport's 600, so 320 is too tall; at
    // (500, 200) there is just the content, 2000 tall.
    const Case cases[] = {
        { Point { 170, 550 }, "left" }, // left and right overlap with equal areas: the first listed
        { Point { 120, 550 }, "left" },
        { Point { 220, 550 }, "right" },
        { Point { 100.2, 660 }, "box" }, // the sliver is under 1 pt wide
        { Point { 700, 500 }, "(none)" }, // 320 pt tall: half the viewport or more
        { Point { 500, 200 }, "(none)" },
    };
    for (const Case& c : cases) {
        const std::optional<ScrollAreaProbe::Found> found = probeAt(c.point);
        ASSERT_TRUE(found) << c.tracked;
        EXPECT_EQ(nameOf(found->element), QString::fromUtf8(c.tracked)) << c.point.x << "," << c.point.y;
        // The element and its frame come together or not at all.
        EXPECT_EQ(found->element.has_value(), found->elementFrame.has_value());
    }
}

TEST_F(ScrollAreaProbeTest, WithoutAScrollAreaALargeAncestorOrTheWindowIsTheViewport)
{
    // 400 x 240 is 60 % of the 400 x 400 window.
    const std::optional<ScrollAreaProbe::Found> inPanel = probeAt(Point { 2020, 15 });
    // 400 x 240 is 96,000 of the window's 160,000 square points, so a share of exactly 60 % is
    // enough. One point less in height, below, makes it 59.75 %.
    ASSERT_TRUE(inPanel);
    EXPECT_EQ(inPanel->viewport, Rect(2000, 0, 400, 240));

    sim().setAttribute(
        QStringLiteral("panel"), QStringLiteral("AXSize"), AXValue::fromSize(Size { 400, 239 }));
    const std::optional<ScrollAreaProbe::Found> belowShare = probeAt(Point { 2020, 15 });
    ASSERT_TRUE(belowShare);
    EXPECT_EQ(belowShare->viewport, Rect(2000, 0, 400, 300)) << "the next ancestor, 75 %";

    // The panel still has its height of 239 here, so the climb goes past it to this element, which
    // now fills the window.
    sim().setAttribute(QStringLiteral("big"), QStringLiteral("AXSize"), AXValue::fromSize(Size { 400, 400 }));
    const std::optional<ScrollAreaProbe::Found> windowSized = probeAt(Point { 2020, 15 });
    ASSERT_TRUE(windowSized);
    EXPECT_EQ(windowSized->viewport, Rect(2000, 0, 400, 400))
        << "an element as large as the window is not taken; the window's frame is the viewport";
}

TEST_F(ScrollAreaProbeTest, AListWithoutAScrollAreaIsTheViewport)
{
    const std::optional<ScrollAreaProbe::Found> bare = probeAt(Point { 1600, 505 });
    ASSERT_TRUE(bare);
    // The list covers 30,000 of the window's 120,000 square points, a quarter, so it is taken for
    // being a list and not for its size.
    EXPECT_EQ(bare->viewport, Rect(1510, 500, 300, 100)) << "not the panel or the window around it";
    EXPECT_EQ(nameOf(bare->element), QStringLiteral("row1"));

    const std::optional<ScrollAreaProbe::Found> scrolled = probeAt(Point { 1600, 625 });
    ASSERT_TRUE(scrolled);
    // The list is 400 tall but its scroll area shows 100 of that, from 620 to 720.
    EXPECT_EQ(scrolled->viewport, Rect(1510, 620, 300, 100)) << "the list clipped to its scroll area";
}

// A Qt text view scrolls by itself, and is under 60 % of its window: the tab page around it, with
// its tab bar, would put the wheel on the edge of the page, outside the text view.
TEST_F(ScrollAreaProbeTest, ATextOfManyLinesWithoutAScrollAreaIsTheViewport)
{
    // The text covers 1043 x 304 of 1100 x 500, about 58 %, and the tab page 1047 x 335, about 64
    // %: by size alone the tab page would win. The window starts at y 1000, below both screens, so
    // no screen clips the result.
    const std::optional<ScrollAreaProbe::Found> found = probeAt(Point { 140, 1110 });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->viewport, Rect(116, 1101, 1043, 304)) << "not the tab page around it";
}

TEST_F(ScrollAreaProbeTest, ScrollAreaWithoutAFrameIsPassedBy)
{
    // The element keeps its role and its place among the ancestors, but without a size it has no
    // frame to offer. The content below it is 2000 tall, more than the window, and cannot stand in
    // for it.
    sim().removeAttribute(QStringLiteral("scroll"), QStringLiteral("AXSize"));
    const std::optional<ScrollAreaProbe::Found> found = probeAt(Point { 200, 410 });
    ASSERT_TRUE(found);
    EXPECT_EQ(found->viewport, Rect(0, 0, 1000, 800)) << "nothing large enough below the window";
}

TEST_F(ScrollAreaProbeTest, ScreensClipTheViewportAndCarryTheStrip)
{
    const std::optional<ScrollAreaProbe::Found> second = probeAt(Point { 2020, 15 });
    ASSERT_TRUE(second);
    ASSERT_NE(second->stripProbe, nullptr);
    EXPECT_EQ(second->stripProbe->displayID(), 2u);
    // Centred on 2020 the strip would start at 1996, left of the viewport, so it is moved to 2000;
    // less the screen's left edge of 1440 that is 560.
    EXPECT_EQ(second->stripProbe->local(), Rect(2000 - 1440, 0, 48, 240)) << "in the display's own points";

    const std::vector<ScrollAreaProbe::ScreenEntry> shortScreen { { 1, Rect(0, 0, 1440, 500) } };
    const std::optional<ScrollAreaProbe::Found> clipped = probeAt(Point { 200, 410 }, shortScreen);
    ASSERT_TRUE(clipped);
    // The viewport runs from 100 to 700 and the screen ends at 500, which leaves 400.
    EXPECT_EQ(clipped->viewport, Rect(0, 100, 1000, 400));

    // The braces pass an empty list, not the default screens. With no display to capture from
    // there is no strip, yet the probe still finds the viewport.
    const std::optional<ScrollAreaProbe::Found> offScreen = probeAt(Point { 200, 410 }, {});
    ASSERT_TRUE(offScreen);
    EXPECT_EQ(offScreen->viewport, Rect(0, 100, 1000, 600)) << "not clipped";
    EXPECT_EQ(offScreen->stripProbe, nullptr);
    EXPECT_EQ(nameOf(offScreen->element), QStringLiteral("line")) << "the element still measures";
}

// The way up from the line to its scroll area goes unanswered for a while: the window's frame, the
// last frame known on the way, is not the viewport (the pointer would never reach its edges).
TEST_F(ScrollAreaProbeTest, AReadThatRanOutOfTimeSettlesNoLargerViewport)
{
    struct Case {
        const char* name;
        int unanswered; // how many asks of the content's parent run out of time before it answers
        std::optional<Rect> viewport;
    };
    const Case cases[] = {
        { "answers late once", 1, Rect(0, 100, 1000, 600) },
        { "answers late twice", 2, Rect(0, 100, 1000, 600) },
        { "never answers", std::numeric_limits<int>::max(), std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared, so that the count goes on from ask to ask however often the provider is copied.
        // Each case starts a new one.
        auto asks = std::make_shared<int>(0);
        const AXUIElement scroll = element(QStringLiteral("scroll"));
        sim().setAttributeProvider(
            QStringLiteral("content"), QStringLiteral("AXParent"), [asks, c, scroll]() -> AXResult<AXValue> {
                // With 2, the first two asks fail and the third answers, so the probe has to ask
                // at least three times before it gives up.
                if ((*asks)++ < c.unanswered) {
                    return AXResult<AXValue>(AXError::cannotComplete);
                }
                return AXResult<AXValue>(AXValue::fromElement(scroll));
            });
        const std::optional<ScrollAreaProbe::Found> found = probeAt(Point { 200, 410 });
        // Stops the test when just one of the two has a value, so the viewport below is read only
        // where one was found. In the last case nothing may be found at all, not the window's 1000
        // x 800.
        ASSERT_EQ(found.has_value(), c.viewport.has_value()) << (found ? found->viewport.width() : 0);
        if (c.viewport) {
            EXPECT_EQ(found->viewport, *c.viewport);
            EXPECT_EQ(nameOf(found->element), QStringLiteral("line"));
        }
    }
}

TEST_F(ScrollAreaProbeTest, FindsNothingWhereItMayNotScroll)
{
    EXPECT_FALSE(probeAt(Point { 1050, 830 })) << "the program's own window";
    EXPECT_FALSE(probeAt(Point { 3000, 850 })) << "no element";
    // Comes last, since it holds for every later probe in this test. The point is one that finds a
    // scroll area when trusted.
    sim().setTrusted(false);
    EXPECT_FALSE(probeAt(Point { 200, 410 })) << "not trusted";
}

// The strip is 48 wide, 24 to each side of the point, and is pushed back inside where it would
// stick out: at 790 it would end at 814, so it starts at 800 - 48 = 752. A viewport of 30 is taken
// whole. The point's y has no part in it, as the strip has the viewport's full height.
TEST(ScrollAreaProbeStrip, CentresOnThePointWithinTheViewport)
{
    struct Case {
        const char* what;
        Rect viewport;
        double x;
        Rect strip;
    };
    const Case cases[] = {
        { "centred", Rect(0, 100, 1000, 600), 500, Rect(476, 100, 48, 600) },
        { "narrow viewport", Rect(300, 0, 30, 200), 310, Rect(300, 0, 30, 200) },
        { "10 from the left edge", Rect(300, 0, 500, 200), 310, Rect(300, 0, 48, 200) },
        { "10 from the right edge", Rect(300, 0, 500, 200), 790, Rect(752, 0, 48, 200) },
        { "left of the viewport", Rect(300, 0, 500, 200), 0, Rect(300, 0, 48, 200) },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScrollAreaProbe::stripRect(c.viewport, Point { c.x, 150 }), c.strip) << c.what;
    }
}

} // namespace
} // namespace plim
