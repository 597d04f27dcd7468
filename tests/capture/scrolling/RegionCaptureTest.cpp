/*
 * Checks how a rectangle measured from the bottom of the screens becomes a capture request, and
 * how the picture or a refusal comes back. A request is made first, which throws when refused, and
 * is then handed to the capture, which reports through a callback once the simulated scheduler
 * advances. The one-step call joins both and delivers refusals through its callback too. The tests
 * share a simulated platform with two screens of different scale, and read the list of requests
 * that reached the simulated screen capture to see what was really asked for.
 */
#include "capture/scrolling/RegionCapture.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimScreenCapture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace plim {
namespace {

using Code = RegionCaptureError::Code;

const Screen mainScreen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 };
const Screen sideScreen { Rect(1440, 0, 1920, 1080), Rect(1440, 0, 1920, 1080), 1, 5 };

class RegionCaptureTest : public ::testing::Test {
protected:
    // Runs after the members below are built, so the simulated capture is given the screens object
    // before it holds either screen.
    RegionCaptureTest() { m_platform.screens().setScreens({ mainScreen, sideScreen }); }

    // Turns the exception of a refused request into a value that can be compared. An accepted
    // request gives nullopt.
    std::optional<Code> requestFailure(const Rect& rect, const Screen& screen)
    {
        try {
            m_regions.request(rect, screen);
        } catch (const RegionCaptureError& error) {
            return error.code();
        }
        return std::nullopt;
    }

    // Starts a capture, checks that the callback has not run by the time the call returns, then
    // advances the scheduler so that it can. If it still has not run, the caller gets an
    // encodingFailed error, which none of the callers expects.
    RegionCapture::CaptureResult runCapture(const RegionCapture::Request& request)
    {
        std::optional<RegionCapture::CaptureResult> result;
        m_regions.capture(request, [&](RegionCapture::CaptureResult r) { result = std::move(r); });
        EXPECT_FALSE(result.has_value()) << "completed inside the call";
        m_platform.scheduler().advance(1);
        return result.value_or(RegionCaptureError(Code::encodingFailed));
    }

    sim::SimPlatform m_platform;
    // Declaration order matters from here: the capture is built from parts of m_platform, and
    // m_regions from both, so each must exist before the next and outlive it.
    sim::SimScreenCapture m_screenCapture { m_platform.screens(), m_platform.permissions(),
        m_platform.scheduler() };
    RegionCapture m_regions { m_screenCapture, m_platform.clock(), m_platform.scheduler() };
};

TEST_F(RegionCaptureTest, RequestFlipsToTheDisplayAndCapturesAtItsScale)
{
    struct Case {
        const char* name;
        Rect rect;
        Screen screen;
        Rect local;
        int pixelWidth, pixelHeight;
    };
    // The local top is the screen's height less the rectangle's upper edge: 900 - (100 + 40.25) =
    // 759.75. The secondary screen uses its own frame: x 1500 - 1440 = 60, y 1080 - (30 + 50) =
    // 1000. Pixels are points times scale, rounded: 40.25 gives 80.5 and so 81 at scale 2, but 40
    // at scale 1.
    const Case cases[] = {
        { "halves round away from zero at scale 2", Rect(10, 100, 100.5, 40.25), mainScreen,
            Rect(10, 759.75, 100.5, 40.25), 201, 81 },
        { "the same rectangle at scale 1", Rect(10, 100, 100.5, 40.25),
            { mainScreen.frame, mainScreen.visibleFrame, 1, 1 }, Rect(10, 759.75, 100.5, 40.25), 101, 40 },
        { "top edge on the screen's top", Rect(0, 850, 200, 50), mainScreen, Rect(0, 0, 200, 50), 400, 100 },
        { "y 100 with height 50", Rect(0, 100, 200, 50), mainScreen, Rect(0, 750, 200, 50), 400, 100 },
        { "secondary screen", Rect(1500, 30, 100, 50), sideScreen, Rect(60, 1000, 100, 50), 100, 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RegionCapture::Request request = m_regions.request(c.rect, c.screen);
        EXPECT_EQ(request, (RegionCapture::Request { c.screen.displayID, c.local, c.screen.scale }));
        // The picture is ignored here; the capture runs so that its request is recorded.
        runCapture(request);
        ASSERT_FALSE(m_screenCapture.requests().empty());
        // The list grows from case to case, so the last entry belongs to this one.
        EXPECT_EQ(m_screenCapture.requests().back(),
            (ScreenCaptureRequest { c.screen.displayID, c.local, c.pixelWidth, c.pixelHeight }));
    }
}

TEST_F(RegionCaptureTest, RefusesBeforeAnyCapture)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        Rect rect;
        bool granted;
        Code code;
    };
    // The first rectangle could be captured, so its refusal comes from the permission alone. The
    // others are refused with the permission granted.
    const Case cases[] = {
        { "no screen capture", Rect(0, 0, 10, 10), false, Code::permissionDenied },
        { "not a number", Rect(nan, 0, 10, 10), true, Code::invalidRegion },
        { "infinite", Rect(0, 0, inf, 10), true, Code::invalidRegion },
        { "huge", Rect(0, 0, 1e12, 1e12), true, Code::invalidRegion },
        { "empty", Rect(0, 0, 0, 10), true, Code::invalidRegion },
        { "null", Rect::null(), true, Code::invalidRegion },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_platform.permissions().setScreenCaptureGranted(c.granted);
        EXPECT_EQ(requestFailure(c.rect, mainScreen), c.code);

        std::optional<RegionCapture::RectResult> result;
        // The same refusal must arrive as a result here, not as an exception.
        m_regions.captureRect(
            c.rect, mainScreen, [&](RegionCapture::RectResult r) { result = std::move(r); });
        m_platform.scheduler().advance(1);
        ASSERT_TRUE(result.has_value());
        ASSERT_TRUE(std::holds_alternative<RegionCaptureError>(*result));
        EXPECT_EQ(std::get<RegionCaptureError>(*result).code(), c.code);
    }
    // A request made by hand that cannot be captured is refused too.
    const RegionCapture::CaptureResult forged = runCapture({ 1, Rect(0, 0, 1e9, 10), 2 });
    // The last case left the permission granted, so the region itself is what capture() refuses,
    // without help from request(). At scale 2 the width is 2e9 pixels, which a 32-bit int could
    // still hold.
    ASSERT_TRUE(std::holds_alternative<RegionCaptureError>(forged));
    EXPECT_EQ(std::get<RegionCaptureError>(forged).code(), Code::invalidRegion);
    EXPECT_TRUE(m_screenCapture.requests().empty()) << "nothing reached the screen capture";
    EXPECT_EQ(m_platform.permissions().screenCaptureRequests(), 0) << "the user is never asked";
}

TEST_F(RegionCaptureTest, CapturesThePictureAsPngWithTheMomentItWasAskedFor)
{
    m_screenCapture.setLatency(0.05);
    // Read before the capture starts: with the latency set above, the picture is not due at once,
    // and the result must carry this earlier moment.
    const double askedAt = m_platform.clock().uptime();
    const RegionCapture::CaptureResult result
        = runCapture(m_regions.request(Rect(20, 840, 30, 10), mainScreen));
    ASSERT_TRUE(std::holds_alternative<RegionCapture::Captured>(result));
    const RegionCapture::Captured& captured = std::get<RegionCapture::Captured>(result);
    EXPECT_EQ(captured.requestedAt, askedAt);
    QImage image;
    ASSERT_TRUE(image.loadFromData(captured.png, "PNG"));
    // 30 x 10 points at scale 2. The local top is 900 - 850 = 50 and a pixel is half a point wide,
    // so the centre of the first one lies a quarter point in from (20, 50).
    EXPECT_EQ(image.size(), QSize(60, 20));
    // The top-left pixel shows the point (20.25, 50.25) of the accessibility space.
    EXPECT_EQ(image.pixel(0, 0), sim::SimScreenCapture::knownColor({ 20.25, 50.25 }));

    std::optional<RegionCapture::RectResult> bytes;
    m_regions.captureRect(
        Rect(20, 840, 30, 10), mainScreen, [&](RegionCapture::RectResult r) { bytes = std::move(r); });
    m_platform.scheduler().advance(1);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(std::holds_alternative<QByteArray>(*bytes));
    // Both ways must give the same bytes, not merely the same picture.
    EXPECT_EQ(std::get<QByteArray>(*bytes), captured.png);
}

TEST_F(RegionCaptureTest, PassesOnWhatTheCaptureReports)
{
    // Made while the second screen is still there, so the missing display can come to light only
    // in the capture.
    const RegionCapture::Request onSide = m_regions.request(Rect(1500, 30, 100, 50), sideScreen);
    m_platform.screens().setScreens({ mainScreen }); // unplugged after the request
    const RegionCapture::CaptureResult gone = runCapture(onSide);
    ASSERT_TRUE(std::holds_alternative<RegionCaptureError>(gone));
    EXPECT_EQ(std::get<RegionCaptureError>(gone).code(), Code::displayNotFound);

    m_screenCapture.failNextCaptures(1, QStringLiteral("grab refused"));
    const RegionCapture::CaptureResult refused
        = runCapture(m_regions.request(Rect(0, 0, 10, 10), mainScreen));
    ASSERT_TRUE(std::holds_alternative<RegionCaptureError>(refused));
    const RegionCaptureError& error = std::get<RegionCaptureError>(refused);
    // A failure of the platform's capture has no code of its own; the cause is kept whole in
    // platformError().
    EXPECT_FALSE(error.code().has_value());
    EXPECT_EQ(error.platformError(),
        ScreenCaptureError(ScreenCaptureError::Kind::failed, QStringLiteral("grab refused")));

    try {
        RegionCapture::pngData(QImage());
        // Reached only if pngData() did not throw.
        ADD_FAILURE() << "a null picture was encoded";
    } catch (const RegionCaptureError& encoding) {
        EXPECT_EQ(encoding.code(), Code::encodingFailed);
    }
}

} // namespace
} // namespace plim
