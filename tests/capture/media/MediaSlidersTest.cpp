/*
 * Drives the seek slider code on a simulated desktop and checks what it finds, remembers, measures
 * and refreshes. A fixture loads a browser page and a native player. It then builds the slider
 * object from the simulated accessibility, workspace, clock and sleeper, plus a slider memory the
 * tests inspect directly. Tests script the desktop, call the slider object, and compare the
 * returned observation, the memory's records or the logged focus writes. Time is read from the
 * simulated clock, so a scripted slider value and the measured durations share one time base.
 */
#include "capture/support/CaptureFixture.h"

#include "capture/media/MediaSliders.h"
#include "capture/media/SliderMemory.h"
#include "platform/sim/SimSleeper.h"

#include <cmath>

namespace plim {
namespace {

using test::AccessibilityFixture;
using Operation = sim::SimAccessibilityCall::Operation;

// A web page with a player whose seek slider counts seconds, and a native window with another.
class MediaSlidersTest : public AccessibilityFixture {
protected:
    MediaSlidersTest()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Browser" #browser
  AXWindow title="Video" frame=0,0,800,600 #win
    AXWebArea frame=0,20,800,580 #web
      AXGroup frame=0,20,800,450 #player
        AXButton title="Play" frame=10,430,30,30 #play
        AXButton title="Mute" frame=50,430,30,30 #mute
        AXSlider AXValue=12 AXMaxValue=300 frame=100,440,600,10 #slider
          AXGroup frame=390,440,20,10 #thumb
      AXTextField title="Search" frame=10,500,200,20 #search
app pid=200 name="Player" #native
  AXWindow title="Movie" frame=0,620,400,200 #movieWin
    AXSlider AXValue=30 AXMaxValue=600 frame=10,800,380,10 #nativeSlider
)"));
    }

    // The duration and seek frame match the page's slider as loaded. Neither readAt nor
    // playbackRate is set here, so comparing an observation with a fresh seen() shows that a call
    // left it untouched.
    MediaObservation seen(double position) const
    {
        MediaObservation media;
        media.positionSeconds = position;
        media.durationSeconds = 300;
        media.playerFrame = Rect(0, 20, 800, 450);
        media.seekFrame = Rect(100, 440, 600, 10);
        media.sliderReadsSeconds = true;
        return media;
    }

    // The slider's value as a function of the seconds since the provider was set.
    void moveSlider(const QString& name, std::function<double(double)> valueAfter)
    {
        // Taken once here, so valueAfter gets 0 at this call and not the clock's absolute uptime.
        const double start = m_platform.clock().uptime();
        sim::SimClock* clock = &m_platform.clock();
        // The lambda computes the value at each read and keeps only a pointer to the clock, so the
        // provider must not be read after the fixture's platform is gone.
        sim().setAttributeProvider(name, QStringLiteral("AXValue"), [clock, start, valueAfter] {
            return AXResult<AXValue>(AXValue::fromNumber(valueAfter(clock->uptime() - start)));
        });
    }

    // Picks the AXFocused writes out of the call log in the order they were made. The log keeps
    // growing within a test, so clear it before checking a second run.
    std::vector<sim::SimAccessibilityCall> focusWrites()
    {
        std::vector<sim::SimAccessibilityCall> writes;
        for (const auto& call : sim().callLog().calls(Operation::setAttributeValue)) {
            if (call.attributes.contains(QStringLiteral("AXFocused"))) {
                writes.push_back(call);
            }
        }
        return writes;
    }

    // Members are constructed in declaration order and m_sliders is built from the sleeper and the
    // memory, so these two must stay above it.
    sim::SimSleeper m_sleeper { m_platform.clock() };
    SliderMemory m_memory { m_platform.scheduler() };
    MediaSliders m_sliders { MediaSliders::Facilities {
        m_platform.accessibility(), m_platform.workspace(), m_platform.clock(), m_sleeper, m_memory } };
};

TEST_F(MediaSlidersTest, TheSliderAtASeekBarIsFoundThroughHitsAncestorsAndBelow)
{
    // The hit at the bar's centre is the slider's thumb: its parent is the slider.
    EXPECT_EQ(nameOf(m_sliders.sliderAt(Rect(100, 440, 600, 10))), QStringLiteral("slider"));
    // Position and width match the slider; only the height of 0.5 differs, and that is enough to
    // get nothing.
    EXPECT_EQ(m_sliders.sliderAt(Rect(100, 440, 600, 0.5)), std::nullopt);
    // A cover that stops hit tests: the slider is found below it.
    sim().graft(QStringLiteral("web"),
        QStringLiteral("AXGroup frame=0,20,800,450 opaque #cover\n"
                       "  AXButton title=\"Skip\" frame=10,430,30,30\n"
                       "  AXSlider AXValue=5 AXMaxValue=300 frame=101,440,599,10 #coveredSlider\n"));
    // The covered slider runs from 101 to 700 and the bar from 100 to 700, so one point of
    // difference still matches. The next bar ends at 690, ten points short, and does not.
    EXPECT_EQ(nameOf(m_sliders.sliderAt(Rect(100, 440, 600, 10))), QStringLiteral("coveredSlider"));
    // A bar of another width is not that slider.
    EXPECT_EQ(m_sliders.sliderAt(Rect(100, 440, 590, 10)), std::nullopt);
}

TEST_F(MediaSlidersTest, ARememberedPlayerMovesWithItsWindowAndIsForgottenWhenItNoLongerFits)
{
    const AXUIElement window = element(QStringLiteral("win"));
    // The observation's frames are stored for a window at 0,0 that is 800 by 600. The last
    // argument says whether the slider has been verified.
    m_sliders.rememberSlider(seen(12), element(QStringLiteral("slider")), window, false);
    ASSERT_EQ(m_memory.records().size(), 1u);

    sim().setAttribute(
        QStringLiteral("win"), QStringLiteral("AXPosition"), AXValue::fromPoint(Point { 30, 40 }));
    // The window moved by 30,40, so the remembered frames shift by the same amount: the player
    // goes from 0,20 to 30,60 and the seek bar from 100,440 to 130,480. The sizes stay as they
    // were.
    const auto moved = m_sliders.readSlider(window, Rect(30, 40, 800, 600));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(nameOf(moved->first), QStringLiteral("slider"));
    EXPECT_EQ(moved->second.positionSeconds, 12);
    EXPECT_EQ(moved->second.playerFrame, Rect(30, 60, 800, 450));
    EXPECT_EQ(moved->second.seekFrame, Rect(130, 480, 600, 10));
    // A single read gives a position but no moment at which it is known to have held, so readAt
    // stays empty.
    EXPECT_EQ(moved->second.readAt, std::nullopt);

    // Frames can be shifted with a moved window but not fitted to a resized one: a width of 801
    // against 800 already gives no result.
    EXPECT_EQ(m_sliders.readSlider(window, Rect(30, 40, 801, 600)), std::nullopt) << "resized";
    EXPECT_EQ(m_memory.records().size(), 1u) << "a resized window keeps its record";

    // The remembered duration is 300, and half a second more is already too far off. The window
    // frame passed next is the fitting one again, so only the duration can cause the refusal.
    sim().setAttribute(QStringLiteral("slider"), QStringLiteral("AXMaxValue"), AXValue::fromNumber(300.5));
    EXPECT_EQ(m_sliders.readSlider(window, Rect(30, 40, 800, 600)), std::nullopt);
    EXPECT_TRUE(m_memory.records().empty()) << "a duration that no longer fits forgets the record";
}

TEST_F(MediaSlidersTest, TheMemoryKeepsFourWindowsAndWhatWasVerified)
{
    // Loading adds to the desktop: the elements of the fixture's own page can still be looked up
    // afterwards.
    sim().load(QStringLiteral("app pid=300\n  AXWindow frame=0,0,10,10 #w1\n  AXWindow frame=0,0,10,10 #w2\n"
                              "  AXWindow frame=0,0,10,10 #w3\n  AXWindow frame=0,0,10,10 #w4\n"));
    const AXUIElement slider = element(QStringLiteral("slider"));
    // This record is verified and the oldest. With w1, w2 and w3 it fills the memory's four
    // places.
    m_sliders.rememberSlider(seen(1), slider, element(QStringLiteral("win")), true);
    for (const char* name : { "w1", "w2", "w3" }) {
        m_sliders.rememberSlider(
            seen(1), element(QStringLiteral("nativeSlider")), element(QString::fromLatin1(name)), false);
    }
    ASSERT_EQ(m_memory.records().size(), 4u);
    // A fifth window goes to the front and pushes out the oldest record, the one for win. The new
    // record is verified although false is passed, because the same slider was kept as verified
    // for win; that mark has to outlast the record being dropped.
    m_sliders.rememberSlider(seen(1), slider, element(QStringLiteral("w4")), false);
    ASSERT_EQ(m_memory.records().size(), 4u);
    EXPECT_EQ(nameOf(m_memory.records().front().window), QStringLiteral("w4"));
    EXPECT_TRUE(m_memory.records().front().verified) << "verified once, verified for good";
    EXPECT_EQ(nameOf(m_memory.records().back().window), QStringLiteral("w1")) << "the first window fell off";
}

TEST_F(MediaSlidersTest, AWindowsPlayerScanIsTrustedForASecondAndUntilASliderIsKept)
{
    sim().load(QStringLiteral("app pid=300\n  AXWindow frame=0,0,10,10 #w1\n"));
    const AXUIElement window = element(QStringLiteral("win"));
    EXPECT_EQ(m_memory.recentPlayerScan(window, 10), nullptr) << "nothing scanned yet";
    // Starts the scan at time 10 and hands out a shared object. Later lookups must return this
    // same object, which is why the loop compares pointers.
    const std::shared_ptr<PlayerScan> scan = m_memory.beginPlayerScan(window, 10);
    struct Case {
        const char* window;
        double now;
        bool trusted;
    };
    // The scan holds from 10 up to but not including 11: 10.99 still finds it and 11 does not. A
    // time before its start, 9.5, finds nothing either, nor does another window at a time within
    // the second.
    for (const Case& each : { Case { "win", 10, true }, Case { "win", 10.99, true }, Case { "win", 11, false },
             Case { "win", 9.5, false }, Case { "w1", 10.5, false } }) {
        EXPECT_EQ(m_memory.recentPlayerScan(element(QString::fromLatin1(each.window)), each.now) == scan,
            each.trusted)
            << each.window << " at " << each.now;
    }
    m_sliders.rememberSlider(seen(1), element(QStringLiteral("nativeSlider")), element(QStringLiteral("w1")), false);
    EXPECT_EQ(m_memory.recentPlayerScan(window, 10.5), scan) << "another window's slider";
    // Keeping a slider for the scanned window ends its scan early: 10.5 was still accepted one
    // check before.
    m_sliders.rememberSlider(seen(1), element(QStringLiteral("slider")), window, false);
    EXPECT_EQ(m_memory.recentPlayerScan(window, 10.5), nullptr) << "a slider kept for the window";
    // There is room for one scan only, so starting one for w1 at the same time replaces this one,
    // although it is just half a second old when asked for.
    m_memory.beginPlayerScan(window, 20);
    m_memory.beginPlayerScan(element(QStringLiteral("w1")), 20);
    EXPECT_EQ(m_memory.recentPlayerScan(window, 20.5), nullptr) << "only the window scanned last";
}

struct SamplingCase {
    const char* name;
    std::function<double(double)> value;
    // Goes into the observation before measuring; position is what must be there afterwards.
    double observed;
    bool measured;
    // Read without a check in the test, so each row has to set it.
    std::optional<double> position;
    double readAfter; // seconds after the start at which the position held
    // Empty means that playbackRate must stay empty, not that the rate goes unchecked.
    std::optional<double> rate;
    bool fractional;
};

// Shares its name with the result type MediaSliders::Sampling, which is why the test spells that
// one out in full.
class Sampling : public MediaSlidersTest, public ::testing::WithParamInterface<SamplingCase> { };

TEST_P(Sampling, MeasuresTheSliderMoving)
{
    const SamplingCase& row = GetParam();
    moveSlider(QStringLiteral("slider"), row.value);
    MediaObservation media = seen(row.observed);
    const double start = m_platform.clock().uptime();
    // No slider is passed, so measurePlayback has to find it itself and report it in the result.
    const MediaSliders::Sampling result = m_sliders.measurePlayback(media, std::nullopt);
    EXPECT_EQ(nameOf(result.slider), QStringLiteral("slider"));
    EXPECT_EQ(result.measured, row.measured);
    ASSERT_TRUE(media.positionSeconds.has_value());
    EXPECT_NEAR(*media.positionSeconds, *row.position, 1e-9);
    ASSERT_TRUE(media.readAt.has_value());
    // Allows about eight thousandths of a second between the scripted change and the moment
    // recorded for it.
    EXPECT_NEAR(*media.readAt - start, row.readAfter, 0.0081);
    if (row.rate) {
        ASSERT_TRUE(media.playbackRate.has_value());
        EXPECT_NEAR(*media.playbackRate, *row.rate, 0.05);
    } else {
        EXPECT_EQ(media.playbackRate, std::nullopt);
    }
    EXPECT_EQ(media.isFractional, row.fractional);
    // Bounds the whole measurement, including the row where nothing moves, at 0.459 seconds of
    // simulated time.
    EXPECT_LE(m_platform.clock().uptime() - start, 0.45 + 0.009);
}

// A change at 0.9 comes after the time limit, so that row is not measured and keeps 12, dated at
// the start. Going from 12.3 to 12.5 in 0.1 seconds gives rate 2. Two seconds per tenth would be
// rate 20: the position is kept, but no rate is given. Whole seconds get rate 1 from a single
// step. The 1e-9 keeps floor from falling a step short, as 0.3 / 0.1 comes out just below 3.
INSTANTIATE_TEST_SUITE_P(MediaSliders, Sampling,
    ::testing::Values(
        SamplingCase { "noChangeWithinTheQuietWindow", [](double t) { return t < 0.9 ? 12.0 : 13.0; }, 12,
            false, 12.0, 0, std::nullopt, false },
        SamplingCase { "tenthsEveryTenthOfASecond",
            [](double t) { return 12.3 + 0.1 * std::floor(t / 0.1 + 1e-9); }, 12.3, true, 12.4, 0.1, 1.0,
            true },
        SamplingCase { "twiceAsFast", [](double t) { return 12.3 + 0.2 * std::floor(t / 0.1 + 1e-9); }, 12.3,
            true, 12.5, 0.1, 2.0, true },
        SamplingCase { "twentyTimesAsFast", [](double t) { return 12.5 + 2.0 * std::floor(t / 0.1 + 1e-9); },
            12.5, true, 14.5, 0.1, std::nullopt, true },
        SamplingCase { "wholeSeconds", [](double t) { return t < 0.2 ? 12.0 : 13.0; }, 12, true, 13.0, 0.2,
            1.0, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MediaSlidersTest, ASliderFarFromThePositionReadIsNotSampled)
{
    // The slider reads 12, eight seconds from this position. Even a slider passed in explicitly is
    // then refused, and the observation stays as it was.
    MediaObservation media = seen(20);
    const MediaSliders::Sampling result = m_sliders.measurePlayback(media, element(QStringLiteral("slider")));
    EXPECT_EQ(result.slider, std::nullopt);
    EXPECT_FALSE(result.measured);
    EXPECT_EQ(media, seen(20));
}

TEST_F(MediaSlidersTest, RefreshingTellsPlayingFromPausedAndGivesTheFocusBack)
{
    sim().setAttribute(QStringLiteral("browser"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(element(QStringLiteral("search"))));

    // The slider's value stays at 12 throughout, which is reported as paused: a position without a
    // time or a rate.
    MediaObservation paused = seen(12);
    ASSERT_TRUE(m_sliders.refreshSlider(element(QStringLiteral("slider")), paused));
    EXPECT_EQ(paused.positionSeconds, 12);
    EXPECT_EQ(paused.readAt, std::nullopt);
    EXPECT_EQ(paused.playbackRate, std::nullopt);
    std::vector<sim::SimAccessibilityCall> writes = focusWrites();
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].element, QStringLiteral("slider"));
    EXPECT_EQ(writes[1].element, QStringLiteral("search")) << "the focus goes back where it was";

    // Without this, the first refresh's write to search could satisfy the last check even if the
    // second refresh never gave the focus back.
    sim().callLog().clear();
    sim().setAttribute(QStringLiteral("browser"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(element(QStringLiteral("search"))));
    // The jump from 12 to 13 comes 0.02 seconds in, while the refresh is still watching, and this
    // is what marks the player as playing.
    moveSlider(QStringLiteral("slider"), [](double t) { return t < 0.02 ? 12.0 : 13.0; });
    const double start = m_platform.clock().uptime();
    MediaObservation playing = seen(12);
    ASSERT_TRUE(m_sliders.refreshSlider(element(QStringLiteral("slider")), playing));
    EXPECT_EQ(playing.positionSeconds, 13);
    EXPECT_EQ(playing.playbackRate, 1.0);
    ASSERT_TRUE(playing.readAt.has_value());
    // The jump is noticed at about 0.021, and readAt is set 0.2 seconds earlier. It therefore lies
    // about 0.179 seconds before the refresh even began.
    EXPECT_NEAR(*playing.readAt - start, 0.021 - 0.2, 0.0031);
    EXPECT_EQ(focusWrites().back().element, QStringLiteral("search"));
}

TEST_F(MediaSlidersTest, ASliderThatKeepsTheFocusOutsideAPageIsLeftAlone)
{
    sim().setAttribute(QStringLiteral("native"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(element(QStringLiteral("nativeSlider"))));
    // The native slider already holds the focus and no web area surrounds it. The refresh returns
    // false before writing any focus.
    MediaObservation media = seen(30);
    EXPECT_FALSE(m_sliders.refreshSlider(element(QStringLiteral("nativeSlider")), media));
    EXPECT_TRUE(focusWrites().empty());
    EXPECT_EQ(media, seen(30));
}

struct UnverifiedCase {
    const char* name;
    std::function<void(sim::SimAccessibility&)> script;
    // Used for both the slider and the observation, so the two agree in each row and the failure
    // has another cause.
    double value;
};

class Unverified : public MediaSlidersTest, public ::testing::WithParamInterface<UnverifiedCase> { };

TEST_P(Unverified, RefreshesLeaveTheObservationAndGiveTheFocusBack)
{
    sim().setAttribute(QStringLiteral("browser"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(element(QStringLiteral("search"))));
    sim().setAttribute(
        QStringLiteral("slider"), QStringLiteral("AXValue"), AXValue::fromNumber(GetParam().value));
    // Runs after the defaults are set, so a row can replace the focus or make writes fail.
    GetParam().script(sim());
    MediaObservation media = seen(GetParam().value);
    const double start = m_platform.clock().uptime();
    EXPECT_FALSE(m_sliders.refreshSlider(element(QStringLiteral("slider")), media));
    EXPECT_EQ(media, seen(GetParam().value));
    const std::vector<sim::SimAccessibilityCall> writes = focusWrites();
    ASSERT_FALSE(writes.empty());
    // The focus must be written back to the search field even when the slider refused it or never
    // got it.
    EXPECT_EQ(writes.back().element, QStringLiteral("search"));
    EXPECT_LE(m_platform.clock().uptime() - start, 0.5);
}

// The value of 302 lies beyond the slider's maximum of 300, so agreeing with the observation is
// not enough to verify it.
INSTANTIATE_TEST_SUITE_P(MediaSliders, Unverified,
    ::testing::Values(UnverifiedCase { "focusNeverArrives",
                          [](sim::SimAccessibility& desktop) {
                              const AXUIElement search = desktop.element(QStringLiteral("search"));
                              // The browser keeps naming the search field as focused whatever is
                              // written, so a write that succeeds is no proof that the focus
                              // moved.
                              desktop.setAttributeProvider(QStringLiteral("browser"),
                                  QStringLiteral("AXFocusedUIElement"),
                                  [search] { return AXResult<AXValue>(AXValue::fromElement(search)); });
                          },
                          12 },
        UnverifiedCase { "valueBeyondTheDuration", [](sim::SimAccessibility&) {}, 302 },
        UnverifiedCase { "focusRefused",
            [](sim::SimAccessibility& desktop) {
                // Here the write itself fails, unlike the first row, where it has no visible
                // effect.
                desktop.setWriteError(
                    QStringLiteral("slider"), QStringLiteral("AXFocused"), AXError::cannotComplete);
            },
            12 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace plim
