#include "capture/support/ObservationFixture.h"

#include "capture/elements/EventPointerNudge.h"
#include "capture/targeting/MediaFollowUp.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace plim {
namespace {

using test::isMediaAddress;
using test::ObservationFixture;

class MediaFollowUpTest : public ObservationFixture {
protected:
    MediaFollowUpTest()
    {
        sim().load(QStringLiteral(R"(
app pid=200 name="Movies" #movies
  AXWindow title="Holiday" AXDocument="file:///films/holiday.mp4" frame=0,0,600,400 #movieWin
    AXStaticText value="holiday.mp4" frame=10,10,100,20 #fileName
    AXGroup frame=0,100,600,300 #moviePlayer
      AXButton title="Play" frame=10,350,30,20 #play
      AXButton title="Mute" frame=50,350,30,20
      AXSlider AXValue=42 AXMaxValue=600 frame=100,355,400,10 #movieSlider
  AXWindow title="Other" frame=0,500,600,300 #otherWin
    AXStaticText value="nothing to see" frame=10,510,100,20 #otherText
)"));
    }

    void followUp(const QString& described, bool probeDocument, Point axPoint)
    {
        m_followUp.followUpAim(m_platform.accessibility(),
            element(described), probeDocument, [this] { ++m_callbacks; }, screenPoint(axPoint.x, axPoint.y));
    }

    EventPointerNudge m_eventNudge { m_platform.eventSystem() };
    MediaFollowUp m_followUp { MediaFollowUp::Facilities { m_platform.accessibility(), m_platform.workspace(),
        m_platform.screens(), m_platform.eventSystem(), m_platform.clock(), m_platform.scheduler(), m_sleeper,
        m_eventNudge, m_sliders, m_memory, m_cache, isMediaAddress } };
    int m_callbacks = 0;
};

TEST_F(MediaFollowUpTest, APlayerSeenInTheBackgroundIsRememberedAndTheAimRedone)
{
    m_cache.fill(AimCache::Entry { element(QStringLiteral("fileName")), std::nullopt, true,
        element(QStringLiteral("fileName")), Point { 20, 20 } });
    followUp(QStringLiteral("fileName"), false, Point { 20, 20 });
    EXPECT_TRUE(m_memory.records().empty()) << "nothing happens before the background work runs";
    m_platform.scheduler().runUntilIdle();
    ASSERT_EQ(m_memory.records().size(), 1u);
    EXPECT_EQ(nameOf(m_memory.records().front().slider), QStringLiteral("movieSlider"));
    EXPECT_EQ(nameOf(m_memory.records().front().window), QStringLiteral("movieWin"));
    EXPECT_FALSE(m_memory.records().front().verified);
    EXPECT_FALSE(m_cache.lastAim().has_value()) << "the next aim over the window is a full read";
    EXPECT_EQ(m_callbacks, 1);
    EXPECT_TRUE(m_platform.eventSystem().postedEvents().empty());
}

// At quit the owner goes while scans it posted may still be queued: they must not reach the
// object, nor hand it anything on the main queue.
TEST_F(MediaFollowUpTest, WorkPostedBeforeTheObjectWentDoesNotRun)
{
    const struct {
        const char* what;
        std::function<void(MediaFollowUp&, std::function<void()>)> post;
    } cases[] = {
        { "a scan not yet begun",
            [this](MediaFollowUp& followUp, std::function<void()> callback) {
                followUp.followUpAim(m_platform.accessibility(), element(QStringLiteral("fileName")), false,
                    std::move(callback), screenPoint(20, 20));
            } },
        { "a player found, not yet adopted",
            [this](MediaFollowUp& followUp, std::function<void()> callback) {
                followUp.scanWindowForPlayer(1, element(QStringLiteral("movieWin")), std::move(callback));
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int callbacks = 0;
        auto followUp = std::make_unique<MediaFollowUp>(MediaFollowUp::Facilities { m_platform.accessibility(),
            m_platform.workspace(), m_platform.screens(), m_platform.eventSystem(), m_platform.clock(),
            m_platform.scheduler(), m_sleeper, m_eventNudge, m_sliders, m_memory, m_cache, isMediaAddress });
        c.post(*followUp, [&] { ++callbacks; });
        ASSERT_EQ(m_platform.scheduler().pendingCount(), 1u);
        followUp.reset();
        m_platform.scheduler().runUntilIdle();
        EXPECT_TRUE(m_memory.records().empty());
        EXPECT_EQ(callbacks, 0);
    }
}

TEST_F(MediaFollowUpTest, EachWindowIsFollowedUpAtMostOnceASecond)
{
    followUp(QStringLiteral("fileName"), false, Point { 20, 20 });
    followUp(QStringLiteral("play"), false, Point { 20, 360 });
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 1u);
    followUp(QStringLiteral("otherText"), false, Point { 20, 520 });
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 2u) << "another window";
    m_platform.scheduler().advance(1.0);
    followUp(QStringLiteral("fileName"), false, Point { 20, 20 });
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 1u);
}

TEST_F(MediaFollowUpTest, AWindowShowingAMediaFileIsNudgedAndScannedSixTimes)
{
    sim().remove(QStringLiteral("moviePlayer")); // the controls are hidden
    m_platform.eventSystem().setPointerLocation(Point { 20, 20 });
    followUp(QStringLiteral("fileName"), true, Point { 20, 20 });
    ASSERT_EQ(m_platform.eventSystem().postedEvents().size(), 1u);
    EXPECT_EQ(m_platform.eventSystem().postedEvents()[0].event.location, (Point { 20, 20 }));
    EXPECT_EQ(m_platform.eventSystem().postedEvents()[0].tap, EventTapLocation::hid);
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_sleeper.count, 5) << "six scans, 40 ms apart";
    EXPECT_TRUE(m_memory.records().empty());
    EXPECT_EQ(m_callbacks, 0);
}

TEST_F(MediaFollowUpTest, NoNudgeWhenThePointerMovedOnOrTheDocumentIsNoMedia)
{
    m_platform.eventSystem().setPointerLocation(Point { 23, 20 });
    followUp(QStringLiteral("fileName"), true, Point { 20, 20 });
    followUp(QStringLiteral("otherText"), true, Point { 20, 520 });
    EXPECT_TRUE(m_platform.eventSystem().postedEvents().empty());
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_sleeper.count, 0) << "one scan each";
}

// A plim right after the aim takes the follow-up's scan of a window without a player, for as long
// as the follow-up itself would not scan the window again; a window with a player, or a scan that
// found one, is read as before. A scan still going is waited for, a bounded time.
TEST_F(MediaFollowUpTest, APlimJustAfterTheAimTrustsAWindowScannedWithoutAPlayer)
{
    struct Case {
        const char* name;
        const char* described;
        Point axPoint;
        bool scanRuns;
        double later;
        bool windowRead;
        bool media;
    };
    const Case cases[] = {
        { "playerless, at once", "otherText", Point { 20, 520 }, true, 0, false, false },
        { "playerless, just within the second", "otherText", Point { 20, 520 }, true, 0.9, false, false },
        { "playerless, a second later", "otherText", Point { 20, 520 }, true, 1.0, true, false },
        { "scan never ends", "otherText", Point { 20, 520 }, false, 0, true, false },
        { "with a player", "fileName", Point { 20, 20 }, true, 0, true, true },
    };
    const auto capturing = [](const sim::SimAccessibilityCall& call, const QString& element) {
        return call.element == element
            && call.operation == sim::SimAccessibilityCall::Operation::copyMultipleAttributeValues
            && call.attributes.contains(QStringLiteral("AXHidden"));
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const QString window = QString::fromLatin1(each.media ? "movieWin" : "otherWin");
        followUp(QString::fromLatin1(each.described), false, each.axPoint);
        if (each.scanRuns) {
            m_platform.scheduler().runUntilIdle();
            m_platform.scheduler().advance(each.later);
        }
        sim().callLog().clear();
        const double before = m_platform.clock().uptime();
        const AXObservation observation = observe(each.axPoint);
        const std::vector<sim::SimAccessibilityCall> calls = sim().callLog().calls();
        EXPECT_EQ(std::any_of(calls.begin(), calls.end(),
                      [&](const sim::SimAccessibilityCall& call) { return capturing(call, window); }),
            each.windowRead);
        EXPECT_EQ(observation.media.has_value(), each.media);
        ASSERT_TRUE(observation.pointed.has_value());
        EXPECT_EQ(observation.pointed->value, QString::fromLatin1(each.media ? "holiday.mp4" : "nothing to see"));
        if (!each.scanRuns) {
            const double waited = m_platform.clock().uptime() - before;
            EXPECT_GE(waited, PlayerScan::longestWait) << "the scan going on is waited for";
            EXPECT_LE(waited, PlayerScan::longestWait + 0.01) << "a bounded time";
        }
        m_platform.scheduler().runUntilIdle();
        m_platform.scheduler().advance(1.0); // the next case's follow-up is not throttled
    }
}

// A scan's outcome is what a plim's own search under the same bounds would find: a window read only
// as far as the time allowed still counts, one that did not answer at all does not.
TEST_F(MediaFollowUpTest, AScanEndsPlayerlessOnlyWhenItReadTheWindow)
{
    struct Case {
        const char* name;
        double callCost;
        bool hung;
        PlayerScan::Outcome outcome;
    };
    for (const Case& each : { Case { "answering", 0, false, PlayerScan::Outcome::playerless },
             Case { "too slow to read whole", 0.15, false, PlayerScan::Outcome::playerless },
             Case { "not answering", 0, true, PlayerScan::Outcome::unknown } }) {
        SCOPED_TRACE(each.name);
        m_platform.scheduler().advance(1.0);
        followUp(QStringLiteral("otherText"), false, Point { 20, 520 });
        const std::shared_ptr<const PlayerScan> scan
            = m_memory.recentPlayerScan(element(QStringLiteral("otherWin")), m_platform.clock().uptime());
        ASSERT_NE(scan, nullptr);
        EXPECT_EQ(scan->outcome(), PlayerScan::Outcome::pending);
        sim().setCallCost(200, each.callCost);
        sim().setHung(200, each.hung);
        m_platform.scheduler().runUntilIdle();
        EXPECT_EQ(scan->outcome(), each.outcome);
        sim().setCallCost(200, 0);
        sim().setHung(200, false);
    }
    // A window with a player: the player is adopted, and the plim reads the window itself.
    m_platform.scheduler().advance(1.0);
    followUp(QStringLiteral("fileName"), false, Point { 20, 20 });
    const std::shared_ptr<const PlayerScan> scan
        = m_memory.recentPlayerScan(element(QStringLiteral("movieWin")), m_platform.clock().uptime());
    ASSERT_NE(scan, nullptr);
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(scan->outcome(), PlayerScan::Outcome::unknown);
}

// A window too slow to be read whole in time is scanned again only once its application told of a
// change of its tree: until then a plim takes the outcome of the scan that ran out of time.
TEST_F(MediaFollowUpTest, AWindowScannedOutOfTimeIsScannedAgainOnlyOnceItsTreeChanged)
{
    const AXUIElement window = element(QStringLiteral("otherWin"));
    sim().setAnnouncesChanges(true);
    sim().setCallCost(200, 0.15);
    followUp(QStringLiteral("otherText"), false, Point { 20, 520 });
    ASSERT_EQ(m_platform.scheduler().pendingCount(), 1u);
    m_platform.scheduler().runUntilIdle();
    sim().setCallCost(200, 0);
    // Whether a scan is sent at all, and whether it reads the window (one read whole in time is
    // known to hold no player until its tree changes, and is not read either).
    struct Case {
        const char* name;
        const char* change;
        bool sent;
        bool reads;
    };
    for (const Case& each : { Case { "the same tree", nullptr, false, false },
             Case { "the same tree again", nullptr, false, false },
             Case { "a text added", R"(AXStaticText value="more" frame=10,540,100,20)", true, true },
             Case { "the same tree, read in time", nullptr, true, false } }) {
        SCOPED_TRACE(each.name);
        if (each.change != nullptr) {
            sim().graft(QStringLiteral("otherWin"), QString::fromLatin1(each.change));
        }
        m_platform.scheduler().advance(1.0);
        followUp(QStringLiteral("otherText"), false, Point { 20, 520 });
        EXPECT_EQ(m_platform.scheduler().pendingCount(), each.sent ? 1u : 0u);
        sim().callLog().clear();
        const std::shared_ptr<const PlayerScan> scan = m_memory.recentPlayerScan(window, m_platform.clock().uptime());
        ASSERT_NE(scan, nullptr);
        m_platform.scheduler().runUntilIdle();
        EXPECT_EQ(scan->outcome(), PlayerScan::Outcome::playerless) << "a plim takes the window as playerless";
        EXPECT_EQ(!sim().callLog().calls().empty(), each.reads);
    }
}

// While the pointer rests on what a full read described, its window is scanned again once a second,
// so that a plim made then still has a fresh outcome; another element's reuse sends nothing.
TEST_F(MediaFollowUpTest, AReusedAimScansTheWindowOfItsElementAgainOnceASecond)
{
    const AXUIElement window = element(QStringLiteral("otherWin"));
    followUp(QStringLiteral("otherText"), false, Point { 20, 520 });
    m_platform.scheduler().runUntilIdle();
    struct Case {
        const char* name;
        const char* described;
        double later;
        bool scans;
    };
    for (const Case& each : { Case { "within the second", "otherText", 0.5, false },
             Case { "a second on", "otherText", 0.5, true }, Case { "another element", "fileName", 0.2, false },
             Case { "within the second again", "otherText", 0.5, false },
             Case { "a second after that", "otherText", 0.5, true } }) {
        SCOPED_TRACE(each.name);
        m_platform.scheduler().advance(each.later);
        sim().callLog().clear();
        m_followUp.followUpReuse(element(QString::fromLatin1(each.described)), nullptr);
        EXPECT_TRUE(sim().callLog().calls().empty()) << "nothing is asked at once";
        EXPECT_EQ(m_platform.scheduler().pendingCount(), each.scans ? 1u : 0u);
        m_platform.scheduler().runUntilIdle();
        if (each.scans) {
            const std::shared_ptr<const PlayerScan> scan
                = m_memory.recentPlayerScan(window, m_platform.clock().uptime());
            ASSERT_NE(scan, nullptr);
            EXPECT_EQ(scan->outcome(), PlayerScan::Outcome::playerless);
        }
    }
}

TEST_F(MediaFollowUpTest, ThisProgramsOwnElementsAreNotFollowedUp)
{
    m_platform.workspace().setCurrentProcessIdentifier(200);
    followUp(QStringLiteral("fileName"), false, Point { 20, 20 });
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 0u);
}

// A read that found nothing to plim hands its look for hidden player controls over: the pointer is
// nudged at once and the window walked in the background, where a player that shows up is kept for
// the next read.
TEST_F(MediaFollowUpTest, AHandedOverRevealNudgesAtOnceAndWalksTheWindowInTheBackground)
{
    sim().remove(QStringLiteral("moviePlayer")); // the controls are hidden
    m_cache.fill(AimCache::Entry { element(QStringLiteral("fileName")), std::nullopt, true,
        element(QStringLiteral("fileName")), Point { 20, 20 } });
    m_platform.eventSystem().setPointerLocation(Point { 20, 20 });
    m_followUp.revealInBackground(screenPoint(20, 20));
    EXPECT_EQ(m_platform.eventSystem().postedEvents().size(), 1u) << "nudged";
    EXPECT_EQ(m_sleeper.count, 0) << "no wait on the main thread";
    ASSERT_EQ(m_platform.scheduler().pendingCount(), 1u);

    // The nudge made the player show its controls.
    sim().graft(QStringLiteral("movieWin"), QStringLiteral(R"(AXGroup frame=0,100,600,300 #shownPlayer
  AXButton title="Play" frame=10,350,30,20
  AXButton title="Mute" frame=50,350,30,20
  AXSlider AXValue=42 AXMaxValue=600 frame=100,355,400,10 #shownSlider
)"));
    // The walk's wait and answers take virtual time; what it hands back runs on the main queue after.
    m_platform.scheduler().advance(1.0);
    EXPECT_EQ(m_sleeper.count, 1) << "one wait for the controls, then the first walk found them";
    ASSERT_EQ(m_memory.records().size(), 1u);
    EXPECT_EQ(nameOf(m_memory.records().front().slider), QStringLiteral("shownSlider"));
    EXPECT_FALSE(m_cache.lastAim().has_value()) << "the next read over the window is a full one";
}

TEST_F(MediaFollowUpTest, AHandedOverRevealGivesUpAfterSixWalksOrWhenThePointerMovedOn)
{
    sim().remove(QStringLiteral("moviePlayer"));
    m_platform.eventSystem().setPointerLocation(Point { 23, 20 });
    m_followUp.revealInBackground(screenPoint(20, 20));
    EXPECT_TRUE(m_platform.eventSystem().postedEvents().empty()) << "the user moved on";
    EXPECT_EQ(m_platform.scheduler().pendingCount(), 0u);

    m_platform.eventSystem().setPointerLocation(Point { 20, 20 });
    m_followUp.revealInBackground(screenPoint(20, 20));
    m_platform.scheduler().runUntilIdle();
    EXPECT_EQ(m_sleeper.count, 6) << "six walks, 40 ms apart";
    EXPECT_TRUE(m_memory.records().empty());
}

// The scan walks the whole window, which over a slow application takes long: the main thread only
// finds the window and hands the walk over, and the walk keeps to its deadline in the background.
// Every answer of the application below takes 10 ms of virtual time.
TEST_F(MediaFollowUpTest, TheMainThreadHandsASlowWindowsScanOverAndTheScanKeepsItsDeadline)
{
    QString description = QStringLiteral(
        "app pid=300 name=\"Notes\" delay=0.01\n  AXWindow title=\"Notes\" frame=0,1000,600,900 #notesWin\n");
    for (int row = 0; row < 100; ++row) {
        description += QStringLiteral("    AXStaticText value=\"row %1\" frame=10,%2,300,8\n").arg(row).arg(1000 + row * 8);
    }
    description += QStringLiteral("    AXStaticText value=\"last\" frame=10,1850,300,8 #lastRow\n");
    sim().load(description);
    const double start = m_platform.clock().uptime();
    followUp(QStringLiteral("lastRow"), false, Point { 20, 1855 });
    const double onMain = m_platform.clock().uptime() - start;
    EXPECT_LE(onMain, 0.05 + 1e-9) << "the main thread asks for the window and no more";
    ASSERT_EQ(m_platform.scheduler().pendingCount(), 1u);

    m_platform.scheduler().runUntilIdle();
    const double inBackground = m_platform.clock().uptime() - start - onMain;
    EXPECT_GE(inBackground, 0.2 - 1e-9) << "the walk runs until its deadline";
    EXPECT_LE(inBackground, 0.2 + 3 * 0.01 + 1e-9) << "and stops within one element past it";
    EXPECT_TRUE(m_memory.records().empty());
    EXPECT_EQ(m_callbacks, 0);
}

TEST(EventPointerNudge, PostsAMouseMoveWhereThePointerIs)
{
    sim::SimEventSystem events;
    events.setPointerLocation(Point { 7, 9 });
    EventPointerNudge nudge(events);
    ASSERT_TRUE(nudge.nudge());
    ASSERT_EQ(events.postedEvents().size(), 1u);
    EXPECT_EQ(events.postedEvents()[0].event.type, InputEventType::mouseMoved);
    EXPECT_EQ(events.postedEvents()[0].source, EventSourceState::privateState);
    events.setPostingFails(true);
    EXPECT_FALSE(nudge.nudge());
    events.setPostingFails(false);
    events.setPointerLocation(std::nullopt);
    EXPECT_FALSE(nudge.nudge());
}

} // namespace
} // namespace plim
