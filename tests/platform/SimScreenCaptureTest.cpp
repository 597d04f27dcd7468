/*
 * Captures parts of two simulated displays and checks the painted pixels, the windows left out,
 * the moment of the picture and the reported errors. A capture ends through its completion with
 * either an image or an error, and that happens while the scheduler advances, not inside the call.
 * Request rectangles are relative to the display and count downward from its top. The background
 * colour follows from the global point at a pixel's centre, so a wrong offset or scale shows up as
 * a wrong colour.
 */
#include "platform/sim/SimScreenCapture.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimPermissions.h"
#include "platform/sim/SimScheduler.h"
#include "platform/sim/SimScreens.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace plim::sim {
namespace {

using Kind = ScreenCaptureError::Kind;
using Owner = SimCaptureWindow::Owner;

// Two displays side by side: the first 1440 x 900 at scale 2, the second 1000 x 600 at scale 1
// to its right, bottoms aligned, so its top lies 300 pt below the first screen's top.
const Screen first { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 };
// The last two values are the scale and the display id, so requests name these screens as 1 and 7.
// Frames count upward from the bottom, which is why the drop of 900 - 600 = 300 pt does not appear
// in them.
const Screen second { Rect(1440, 0, 1000, 600), Rect(1440, 0, 1000, 600), 1, 7 };

class SimScreenCaptureTest : public ::testing::Test {
public:
    SimScreenCaptureTest() { m_screens.setScreens({ first, second }); }

    // Runs one capture to its end.
    ScreenCapture::Result run(const ScreenCaptureRequest& request)
    {
        std::optional<ScreenCapture::Result> result;
        int calls = 0;
        // The completion writes to locals by reference, so it has to run before this function
        // returns. The advance of one second below is meant to outlast the capture's latency.
        m_capture.capture(request, [&](ScreenCapture::Result r) {
            ++calls;
            result = std::move(r);
        });
        EXPECT_EQ(calls, 0) << "completed inside the call";
        m_scheduler.advance(1);
        EXPECT_EQ(calls, 1);
        // A completion that did not come becomes an ordinary error, so the calling test gets a
        // result to check instead of an empty optional.
        return result.value_or(ScreenCaptureError(Kind::failed, QStringLiteral("no completion")));
    }

    static QImage imageOf(const ScreenCapture::Result& result)
    {
        // ASSERT macros need a function returning void, so this records the failure and returns a
        // null image.
        if (const auto* error = std::get_if<ScreenCaptureError>(&result)) {
            ADD_FAILURE() << "capture failed: " << error->what();
            return {};
        }
        return std::get<QImage>(result);
    }

    SimClock m_clock;
    SimScheduler m_scheduler { m_clock };
    SimScreens m_screens;
    SimPermissions m_permissions;
    // Declared last because it is built from the screens, permissions and scheduler above.
    SimScreenCapture m_capture { m_screens, m_permissions, m_scheduler };
};

TEST_F(SimScreenCaptureTest, PaintsTheKnownPictureOfTheRequestedPartOfTheDisplay)
{
    struct Case {
        const char* name;
        ScreenCaptureRequest request;
        // Pixel, and the global accessibility-space point whose colour it must show.
        int column, row;
        Point global;
    };
    // Expected points are pixel centres. In the first row 30 pt fill 60 pixels, so a pixel is 0.5
    // pt wide and pixel 0 has its centre at 10 + 0.25. In the third, column 3 gives 1440 + 60 +
    // 3.5 = 1503.5 and row 4 gives 300 + 5 + 4.5 = 309.5.
    const Case cases[] = {
        { "first display, two pixels per point", { 1, Rect(10, 20, 30, 5), 60, 10 }, 0, 0, { 10.25, 20.25 } },
        { "first display, last pixel", { 1, Rect(10, 20, 30, 5), 60, 10 }, 59, 9, { 39.75, 24.75 } },
        { "second display is offset by its frame", { 7, Rect(60, 5, 10, 10), 10, 10 }, 3, 4,
            { 1503.5, 309.5 } },
        { "one pixel per point of a scale-2 display", { 1, Rect(100, 200, 16, 8), 16, 8 }, 5, 7,
            { 105.5, 207.5 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = imageOf(run(c.request));
        // The size has to be right before a pixel is read, since the column and row are valid only
        // inside the requested size.
        ASSERT_EQ(image.width(), c.request.pixelWidth);
        ASSERT_EQ(image.height(), c.request.pixelHeight);
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        EXPECT_EQ(image.pixel(c.column, c.row), SimScreenCapture::knownColor(c.global));
    }
}

TEST_F(SimScreenCaptureTest, LeavesOutOnlyTheProgramsRaisedWindowsAndPaintsOffScreenBlack)
{
    m_capture.addWindow({ Rect(0, 0, 10, 10), qRgb(255, 0, 0), Owner::otherApplication });
    m_capture.addWindow({ Rect(10, 0, 10, 10), qRgb(0, 255, 0), Owner::programNormal });
    // This window spans x from 5 to 15 and overlaps both others. Pixel 7 would otherwise lie under
    // red and blue and pixel 12 under green and blue, so the expected colours show that the raised
    // window is left out while the program's normal one is kept.
    m_capture.addWindow({ Rect(5, 0, 10, 10), qRgb(0, 0, 255), Owner::programRaised });

    const QImage image = imageOf(run({ 1, Rect(0, 0, 20, 10), 20, 10 }));
    EXPECT_EQ(image.pixel(7, 5), qRgb(255, 0, 0)) << "a raised window of ours over another's";
    EXPECT_EQ(image.pixel(12, 5), qRgb(0, 255, 0)) << "a normal window of ours";

    // Below the second display (its frame ends 900 pt down) nothing is on a screen.
    const QImage below = imageOf(run({ 7, Rect(0, 590, 4, 20), 4, 20 }));
    // Row 2 has its centre at 300 + 590 + 2.5 = 892.5, still on the display. Row 15 lies at 905.5,
    // past the bottom edge at 900, and is painted black.
    EXPECT_EQ(below.pixel(1, 2), SimScreenCapture::knownColor({ 1441.5, 892.5 }));
    EXPECT_EQ(below.pixel(1, 15), qRgb(0, 0, 0));
}

TEST_F(SimScreenCaptureTest, PaintsTheDesktopAsItIsWhenThePictureIsTaken)
{
    m_capture.setLatency(0.05);
    std::optional<ScreenCapture::Result> result;
    m_capture.capture({ 1, Rect(0, 0, 4, 4), 4, 4 }, [&](ScreenCapture::Result r) { result = std::move(r); });
    // The background changes after the request but before the latency of 0.05 has passed. The
    // picture must show the new colour, so the desktop is read when the capture completes. The two
    // advances end at 0.04 and 0.06, on either side of that moment.
    m_capture.setBackground([](Point) { return qRgb(1, 2, 3); });
    m_scheduler.advance(0.04);
    EXPECT_FALSE(result.has_value());
    m_scheduler.advance(0.02);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(imageOf(*result).pixel(0, 0), qRgb(1, 2, 3));
}

TEST_F(SimScreenCaptureTest, ReportsEveryFailureThroughTheCompletion)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // Receives the fixture, so that a case can unplug a screen, withdraw the permission or
        // force a failure just before its capture.
        std::function<void(SimScreenCaptureTest&)> arrange;
        ScreenCaptureRequest request;
        Kind kind;
    };
    const Case cases[] = {
        { "unknown display", [](SimScreenCaptureTest&) {}, { 3, Rect(0, 0, 4, 4), 4, 4 },
            Kind::displayNotFound },
        { "display unplugged", [](SimScreenCaptureTest& t) { t.m_screens.setScreens({ first }); },
            { 7, Rect(0, 0, 4, 4), 4, 4 }, Kind::displayNotFound },
        { "access withdrawn", [](SimScreenCaptureTest& t) { t.m_permissions.setScreenCaptureGranted(false); },
            { 1, Rect(0, 0, 4, 4), 4, 4 }, Kind::notPermitted },
        { "not finite", [](SimScreenCaptureTest&) {}, { 1, Rect(nan, 0, 4, 4), 4, 4 }, Kind::invalidRequest },
        { "desktop refuses",
            [](SimScreenCaptureTest& t) { t.m_capture.failNextCaptures(1, QStringLiteral("busy")); },
            { 1, Rect(0, 0, 4, 4), 4, 4 }, Kind::failed },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Screens and permission are restored before each arrange step, because an earlier case
        // may have taken them away and its error would then hide the one expected here.
        m_screens.setScreens({ first, second });
        m_permissions.setScreenCaptureGranted(true);
        c.arrange(*this);
        const ScreenCapture::Result result = run(c.request);
        // The pointer refers into result, which therefore has to be a named variable that outlives
        // it.
        const auto* error = std::get_if<ScreenCaptureError>(&result);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), c.kind);
    }
    // The forced failure was used up; the next capture succeeds again.
    EXPECT_TRUE(std::holds_alternative<QImage>(run({ 1, Rect(0, 0, 4, 4), 4, 4 })));
}

TEST(ScreenCaptureRequestTest, RefusesWhatCannotBeCaptured)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        ScreenCaptureRequest request;
        bool capturable;
    };
    // The check looks at the numbers of the request alone and needs no screens. A negative origin
    // is fine, and 16384 pixels on a side are accepted while 16385 are not. The zero width row
    // still asks for one pixel, so its refusal comes from the rectangle and not from the pixel
    // count.
    const Case cases[] = {
        { "plain", { 1, Rect(-5, 10, 100.5, 40.25), 201, 81 }, true },
        { "largest", { 1, Rect(0, 0, 100000, 1), 16384, 1 }, true },
        { "nan origin", { 1, Rect(nan, 0, 10, 10), 10, 10 }, false },
        { "infinite width", { 1, Rect(0, 0, inf, 10), 10, 10 }, false },
        { "huge height", { 1, Rect(0, 0, 10, 1e9), 10, 10 }, false },
        { "far origin", { 1, Rect(1e12, 0, 10, 10), 10, 10 }, false },
        { "zero width", { 1, Rect(0, 0, 0, 10), 1, 10 }, false },
        { "negative height", { 1, Rect(0, 10, 10, -10), 10, 10 }, false },
        { "no pixels", { 1, Rect(0, 0, 10, 10), 0, 10 }, false },
        { "too many pixels", { 1, Rect(0, 0, 10, 10), 10, 16385 }, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenCapture::isCapturable(c.request), c.capturable) << c.name;
    }
}

} // namespace
} // namespace plim::sim
