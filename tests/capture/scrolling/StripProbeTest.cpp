/*
 * Drives a strip probe against a simulated screen and checks when it captures, what it delivers
 * and what ends its loop. The fixture paints a page whose gray depends on the row plus the scroll
 * offset, so changing that offset between two captures moves the page. Captures run only while a
 * test advances the simulated scheduler, which makes the sample times exact. Samples reach the
 * fixture's list through the callback given at creation, and the simulated capture's request log
 * shows captures that delivered nothing.
 */
#include "capture/scrolling/StripProbe.h"
#include "capture/scrolling/StripScroll.h"
#include "platform/sim/SimPlatform.h"
#include "platform/sim/SimScreenCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plim {
namespace {

// Gray levels that never repeat down a page.
int probeGrayAt(double contentY)
{
    // A mixing hash: neighbouring rows share nothing, and no shift looks like another.
    std::uint32_t state
        = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(contentY)) + 100000);
    state ^= state >> 16;
    state *= 0x85ebca6bu;
    state ^= state >> 13;
    state *= 0xc2b2ae35u;
    // Brings the high bits down, since only the low byte is kept as the gray level.
    state ^= state >> 16;
    return static_cast<int>(state & 0xff);
}

class StripProbeTest : public ::testing::Test {
protected:
    StripProbeTest()
    {
        m_capture.setBackground([this](Point point) {
            // The offset is read when a row is painted, not when the background is set. Screen row
            // 100 shows page row 137 once the offset is 37, so a growing offset moves the page up.
            const int gray = probeGrayAt(point.y + m_scrolled);
            return qRgb(gray, gray, gray);
        });
    }

    // Returns null when the probe is refused. The callback holds the fixture's pointer, which
    // stays valid because the tests keep their probes in locals that go before the fixture does.
    std::shared_ptr<StripProbe> make(
        const Rect& local, StripProbe::Access access = StripProbe::Access::granted, std::uint32_t display = 1)
    {
        return StripProbe::make(m_capture, m_platform.scheduler(), m_platform.clock(), access, display, local,
            [this](StripProbe::Sample sample) { m_samples.push_back(std::move(sample)); });
    }

    sim::SimScheduler& scheduler() { return m_platform.scheduler(); }

    // Declared before the capture, whose initializer takes the screens, permissions and scheduler
    // from it.
    sim::SimPlatform m_platform;
    sim::SimScreenCapture m_capture { m_platform.screens(), m_platform.permissions(),
        m_platform.scheduler() };
    std::vector<StripProbe::Sample> m_samples;
    double m_scrolled = 0; // how far the page on the simulated screen has scrolled
};

TEST_F(StripProbeTest, NeedsAccessAndAStripOfAtLeastEightBySixtyFour)
{
    struct Case {
        Rect local;
        StripProbe::Access access;
        bool made;
    };
    // Both minimums are inclusive: 8 by 64 passes, and a tenth less on either side fails. The NaN
    // width needs its own case because a test such as width < 8 is false for NaN and would let it
    // through.
    const Case cases[] = {
        { Rect(10, 10, 8, 64), StripProbe::Access::granted, true },
        { Rect(10, 10, 7.9, 64), StripProbe::Access::granted, false },
        { Rect(10, 10, 8, 63.9), StripProbe::Access::granted, false },
        { Rect(10, 10, 48, 600), StripProbe::Access::notGranted, false },
        { Rect(10, 10, std::nan(""), 600), StripProbe::Access::granted, false },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(make(c.local, c.access) != nullptr, c.made) << c.local.width() << " x " << c.local.height();
    }
}

TEST(StripProbeRows, AveragesEachRowsGrayLevel)
{
    QImage image(4, 3, QImage::Format_RGB32);
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    for (int x = 0; x < 4; ++x) {
        image.setPixel(x, 0, black);
        image.setPixel(x, 1, white);
        image.setPixel(x, 2, x < 2 ? black : white);
    }
    // The mixed row is (0 + 0 + 255 + 255) / 4 = 127.5, so means keep their fraction. These values
    // are exact in a float, which allows plain equality.
    EXPECT_EQ(StripProbe::rowMeans(image), (std::vector<float> { 0.f, 255.f, 127.5f }));
    EXPECT_TRUE(StripProbe::rowMeans(QImage()).empty());
}

TEST_F(StripProbeTest, SamplesShowHowFarThePageScrolled)
{
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    ASSERT_NE(probe, nullptr);
    probe->start();
    // Starting the probe only gets the loop going; the first capture is delivered once the
    // scheduler runs.
    scheduler().advance(0.001);
    ASSERT_EQ(m_samples.size(), 1u);
    EXPECT_EQ(m_samples[0].rows.size(), 600u);
    EXPECT_EQ(m_samples[0].at, sim::SimClock::startUptime);
    EXPECT_EQ(m_capture.requests().front().pixelWidth, 48);
    EXPECT_EQ(m_capture.requests().front().pixelHeight, 600);

    // Moved between the two captures, so the first sample shows the page at 0 and the second at
    // 37. Content that moved up gives a positive shift.
    m_scrolled = 37;
    scheduler().advance(1.0 / 60);
    ASSERT_EQ(m_samples.size(), 2u);
    EXPECT_EQ(StripScroll::estimateShift(m_samples[0].rows, m_samples[1].rows, 300, 0, false), 37);
}

TEST_F(StripProbeTest, WaitsAFrameBetweenCaptures)
{
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    probe->start();
    probe->start(); // a second start while running changes nothing
    scheduler().advance(0.2);
    ASSERT_GE(m_samples.size(), 2u);
    for (std::size_t i = 1; i < m_samples.size(); ++i) {
        // The small tolerance absorbs rounding in the sums of simulated times.
        EXPECT_GE(m_samples[i].at - m_samples[i - 1].at, StripProbe::frameInterval - 1e-9) << i;
    }
    EXPECT_EQ(m_capture.requests().size(), m_samples.size()) << "each capture completes before the next";
}

TEST_F(StripProbeTest, RetriesFailedCapturesAfterAPause)
{
    m_capture.failNextCaptures(2, QStringLiteral("busy"));
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    probe->start();
    // Two failures put the first good capture two retry delays after the start. Nothing has come
    // by 0.099 s and one sample has by 0.101 s, which holds the delay to about 0.05 s.
    scheduler().advance(0.099);
    EXPECT_TRUE(m_samples.empty());
    scheduler().advance(0.002);
    ASSERT_EQ(m_samples.size(), 1u);
    EXPECT_NEAR(m_samples[0].at - sim::SimClock::startUptime, 2 * StripProbe::retryDelay, 1e-9);
}

TEST_F(StripProbeTest, StopCancelsTheWait)
{
    m_capture.failNextCaptures(1, QStringLiteral("busy"));
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    probe->start();
    scheduler().runUntilIdle();
    // One request means the failed capture has run and its retry is still waiting, which is the
    // state that stopping must cancel.
    ASSERT_EQ(m_capture.requests().size(), 1u);
    probe->stop();
    EXPECT_FALSE(probe->isRunning());
    scheduler().advance(1);
    EXPECT_EQ(m_capture.requests().size(), 1u);
    EXPECT_TRUE(m_samples.empty());

    // Only one failure was arranged, so this capture succeeds.
    probe->start();
    scheduler().advance(0.01);
    EXPECT_EQ(m_samples.size(), 1u) << "a stopped probe starts again";
}

TEST_F(StripProbeTest, CaptureInFlightDeliversNothingAfterStop)
{
    m_capture.setLatency(0.03);
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    probe->start();
    // Stops at 0.01 s, when the capture has been requested but its answer is not due until 0.03 s.
    scheduler().advance(0.01);
    probe->stop();
    scheduler().advance(1);
    EXPECT_TRUE(m_samples.empty());
    // The late answer must not start another round either.
    EXPECT_EQ(m_capture.requests().size(), 1u);
}

TEST_F(StripProbeTest, LoopEndsWhenItsOwnerLetsGo)
{
    std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600));
    probe->start();
    scheduler().advance(0.1);
    const std::size_t requested = m_capture.requests().size();
    const std::size_t sampled = m_samples.size();
    // Without a sample before the release, the unchanged counts below would prove nothing.
    ASSERT_GT(sampled, 0u);
    // Drops the test's only reference. If waiting work kept the probe alive, the requests would go
    // on growing during the next second.
    probe.reset();
    scheduler().advance(1);
    EXPECT_EQ(m_capture.requests().size(), requested);
    EXPECT_EQ(m_samples.size(), sampled);
}

TEST_F(StripProbeTest, MissingDisplayEndsTheLoop)
{
    // The probe is made even though the display is not there; the loss shows only at the first
    // capture. Unlike a busy capture it is not retried, so one request remains after a full
    // second.
    const std::shared_ptr<StripProbe> probe = make(Rect(200, 100, 48, 600), StripProbe::Access::granted, 77);
    probe->start();
    scheduler().advance(1);
    EXPECT_EQ(m_capture.requests().size(), 1u);
    EXPECT_FALSE(probe->isRunning());
    EXPECT_TRUE(m_samples.empty());
}

} // namespace
} // namespace plim
