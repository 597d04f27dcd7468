#include "capture/support/ObservationFixture.h"

#include "capture/elements/SecureField.h"
#include "capture/targeting/AccessibilityTargetFailure.h"
#include "capture/targeting/AccessibilityTargetPeeks.h"
#include "platform/AXReadMemo.h"

#include <map>

namespace plim {
namespace {

using test::ObservationFixture;
using Operation = sim::SimAccessibilityCall::Operation;

class PointObserverTest : public ObservationFixture {
protected:
    PointObserverTest()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Browser" bundle="org.example.browser" AXFocusedWindow=@win #browser
  AXWindow title="Cats - Site" AXDocument="file:///tmp/cats.html" frame=0,0,800,600 #win
    AXWebArea title="Cats" AXURL="https://example.com/cats" frame=0,20,800,580 #web
      AXGroup frame=10,30,200,180 #figure
        AXLink AXURL="https://example.com/big" frame=10,30,200,150 #link
          AXImage frame=10,30,200,150 #photo
        AXStaticText value="A cat on a mat" frame=10,185,200,20 #caption
      AXStaticText value="Plain label" frame=300,30,100,20 #label
      AXTextArea title="Notes" desc="Your notes" frame=300,100,400,100 #notes
      AXTextField frame=300,220,200,20 #search
      AXTextField:AXSecureTextField frame=300,250,200,20 #password
app pid=200 name="Movies" #movies
  AXWindow title="Holiday" frame=0,620,600,260 #movieWin
    AXStaticText value="holiday.mp4" frame=10,630,100,20 #fileName
    AXGroup frame=0,650,600,230 #moviePlayer
      AXButton title="Play" frame=10,850,30,20
      AXButton title="Mute" frame=50,850,30,20
      AXSlider AXValue=42 AXMaxValue=600 frame=100,855,400,10 #movieSlider
    AXImage frame=100,700,200,100 #overlay
)"));
        sim().setAttribute(QStringLiteral("notes"), QStringLiteral("AXValue"),
            AXValue::fromString(QStringLiteral("First line\n\nThird line\nFourth line")));
        m_platform.workspace().setFrontmost(100);
    }

    void select(const QString& element, const QString& text)
    {
        sim().setAttribute(QStringLiteral("systemWide"), QStringLiteral("AXFocusedUIElement"),
            AXValue::fromElement(this->element(element)));
        sim().setAttribute(element, QStringLiteral("AXSelectedText"), AXValue::fromString(text));
    }
};

TEST_F(PointObserverTest, WithoutTrustTheReadFailsAndNothingIsPosted)
{
    sim().setTrusted(false);
    EXPECT_THROW(observe(Point { 320, 35 }), AccessibilityTarget::Failure);
    EXPECT_EQ(m_nudge.count, 0);
}

TEST_F(PointObserverTest, NoElementAtThePointGivesTheFrontApplicationSelectionAndWindow)
{
    select(QStringLiteral("search"), QStringLiteral("  a "));
    const AXObservation observation = observe(Point { 1000, 100 });
    EXPECT_EQ(observation.appName, QStringLiteral("Browser"));
    EXPECT_EQ(observation.bundleIdentifier, QStringLiteral("org.example.browser"));
    EXPECT_EQ(observation.selectedText, QStringLiteral("  a ")) << "kept as read, blanks and all";
    EXPECT_EQ(observation.windowTitle, QStringLiteral("Cats - Site"));
    EXPECT_EQ(observation.windowFrame, Rect(0, 0, 800, 600));
    EXPECT_EQ(observation.documentURL, QUrl(QStringLiteral("file:///tmp/cats.html")));
    EXPECT_EQ(observation.pointed, std::nullopt);
    EXPECT_EQ(observation.visibleFrame, std::nullopt);
    EXPECT_FALSE(observation.isWebContent);
}

struct SelectionCase {
    const char* name;
    QString focused;
    QString text;
    std::optional<QString> expected;
};

class Selections : public PointObserverTest, public ::testing::WithParamInterface<SelectionCase> { };

TEST_P(Selections, AreKeptWhenNotBlankAndNeverReadInAPasswordField)
{
    select(GetParam().focused, GetParam().text);
    EXPECT_EQ(observe(Point { 320, 35 }).selectedText, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(PointObserver, Selections,
    ::testing::Values(
        SelectionCase { "blanksOnly", QStringLiteral("search"), QStringLiteral("   "), std::nullopt },
        SelectionCase { "text", QStringLiteral("search"), QStringLiteral("  a "), QStringLiteral("  a ") },
        SelectionCase {
            "passwordField", QStringLiteral("password"), QStringLiteral("hunter2"), std::nullopt },
        SelectionCase {
            "otherApplication", QStringLiteral("fileName"), QStringLiteral("holiday"), std::nullopt }),
    [](const auto& info) { return std::string(info.param.name); });

// The desktop may tell no focused element when the copy key comes (its own grab has taken the
// focus from the application, which was focused before this program listened): the selection of
// the pointed application's focused element is taken, by a fresh read and by a plim that starts
// from the aim's read of the same place alike. Another application's is not.
TEST_F(PointObserverTest, WithoutADesktopFocusThePointedApplicationsSelectionIsTaken)
{
    const Point axPoint { 320, 150 };
    const struct {
        const char* name;
        QString application;
        QString focused;
        std::optional<QString> expected;
    } cases[] = {
        { "the pointed application", QStringLiteral("browser"), QStringLiteral("notes"),
            QStringLiteral("Third line") },
        { "another application", QStringLiteral("movies"), QStringLiteral("fileName"), std::nullopt },
        { "the front application, which tells no focus", QString(), QStringLiteral("notes"),
            QStringLiteral("Third line") },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        if (!each.application.isEmpty()) {
            sim().setAttribute(each.application, QStringLiteral("AXFocusedUIElement"),
                AXValue::fromElement(element(each.focused)));
        }
        sim().setAttribute(each.focused, QStringLiteral("AXSelectedText"), AXValue::fromString(QStringLiteral("Third line")));
        EXPECT_EQ(observe(axPoint).selectedText, each.expected) << "a fresh read";

        const double now = m_platform.clock().uptime();
        m_cache.fill(AimCache::Entry { element(QStringLiteral("notes")),
            AccessibilityTarget::Peek { Rect(300, 900 - 200, 400, 100), "text", std::nullopt, false }, true,
            element(QStringLiteral("notes")), axPoint, std::make_shared<AXReadMemo>(), now, now });
        sim().callLog().clear();
        const AXObservation plim = observe(axPoint, true);
        EXPECT_TRUE(sim().callLog().calls(Operation::copyElementAtPosition).empty()) << "the aim's hit test taken";
        EXPECT_EQ(plim.selectedText, each.expected) << "a plim right after the aim";
        if (!each.application.isEmpty()) {
            sim().removeAttribute(each.application, QStringLiteral("AXFocusedUIElement"));
        }
        sim().removeAttribute(each.focused, QStringLiteral("AXSelectedText"));
    }
    // Behind another application's window, no element of it stands for the focus.
    sim().setAttribute(QStringLiteral("notes"), QStringLiteral("AXSelectedText"), AXValue::fromString(QStringLiteral("Third line")));
    m_platform.workspace().setFrontmost(200);
    EXPECT_EQ(observe(axPoint).selectedText, std::nullopt);
}

TEST_F(PointObserverTest, APasswordFieldsSelectionIsNeverAskedFor)
{
    select(QStringLiteral("password"), QStringLiteral("hunter2"));
    observe(Point { 320, 35 });
    EXPECT_FALSE(asked(QStringLiteral("password")).contains(QStringLiteral("AXSelectedText")));
}

// A field that does not answer for its subrole may be a password field: the reads that would
// ask for its text hold back, as they do for a field that says it is one. "No subrole" is an answer.
TEST_F(PointObserverTest, AFieldWhoseSubroleGoesUnansweredIsTakenForAPasswordField)
{
    const struct {
        const char* what;
        AXError subroleError;
        bool secure;
    } cases[] = {
        { "timed out", AXError::cannotComplete, true },
        { "failed", AXError::failure, true },
        { "has none", AXError::noValue, false },
        { "unsupported", AXError::attributeUnsupported, false },
    };
    const QString field = QStringLiteral("search");
    const QStringList revealing { QStringLiteral("AXValue"), QStringLiteral("AXSelectedText") };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim().callLog().clear();
        sim().setAttribute(field, QStringLiteral("AXValue"), AXValue::fromString(QStringLiteral("hunter2")));
        sim().setAttributeProvider(field, QStringLiteral("AXSubrole"),
            [error = c.subroleError] { return AXResult<AXValue>(error); });
        select(field, QStringLiteral("hunter2"));

        const AXObservation observation = observe(Point { 310, 225 });
        AccessibilityTarget::makePeek(ax(), m_platform.screens(), element(field));
        EXPECT_EQ(AccessibilityTarget::isSecureField(
                      std::nullopt, AccessibilityTarget::readSubrole(ax(), element(field))),
            c.secure);
        EXPECT_EQ(observation.selectedText == QStringLiteral("hunter2"), !c.secure);
        if (observation.pointed) {
            EXPECT_EQ(observation.pointed->value == QStringLiteral("hunter2"), !c.secure);
        }
        if (c.secure) {
            for (const QString& attribute : revealing) {
                EXPECT_FALSE(asked(field).contains(attribute)) << attribute.toStdString();
            }
        } else {
            EXPECT_TRUE(asked(field).contains(QStringLiteral("AXSelectedText")));
        }
    }
}

TEST_F(PointObserverTest, ALineOfATextAreaStandsForTheArea)
{
    const AXObservation line = observe(Point { 302, 104 });
    ASSERT_TRUE(line.pointed.has_value());
    EXPECT_EQ(line.pointed->role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(line.pointed->value, QStringLiteral("First line"));
    EXPECT_EQ(line.pointed->frame, Rect(300, 100, 80, 16));
    EXPECT_EQ(line.visibleFrame, Rect(300, 100, 80, 16));
    EXPECT_EQ(line.pointed->title, QStringLiteral("Notes"));
    EXPECT_EQ(line.pointed->descendantText, std::nullopt);
    EXPECT_TRUE(line.isWebContent);
    EXPECT_EQ(line.pageTitle, QStringLiteral("Cats"));
    EXPECT_EQ(line.pageURL, QUrl(QStringLiteral("https://example.com/cats")));

    const AXObservation empty = observe(Point { 302, 120 });
    ASSERT_TRUE(empty.pointed.has_value());
    EXPECT_EQ(empty.pointed->value, QString());
    EXPECT_EQ(empty.pointed->title, std::nullopt) << "an empty line clears the title and label";
    EXPECT_EQ(empty.pointed->label, std::nullopt);
}

TEST_F(PointObserverTest, ATextAreaThatLeavesEveryPositionUnansweredIsNotTakenWhole)
{
    // A busy application: every read of where its text lies comes back after the time-out.
    for (const char* attribute : { "AXRangeForPosition", "AXBoundsForRange" }) {
        sim().setParameterizedHandler(QStringLiteral("notes"), QString::fromLatin1(attribute),
            [](const AXValue&) { return AXResult<AXValue>(AXError::cannotComplete); });
    }
    const AXObservation observation = observe(Point { 302, 104 });
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->role, QStringLiteral("AXTextArea"));
    EXPECT_EQ(observation.pointed->value, std::nullopt) << "not the whole text";
    EXPECT_EQ(observation.pointed->descendantText, std::nullopt);
    EXPECT_FALSE(observation.wholeText);
}

TEST_F(PointObserverTest, WithASelectionNoLineIsAimed)
{
    select(QStringLiteral("search"), QStringLiteral("picked"));
    const AXObservation observation = observe(Point { 302, 104 });
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->value, QStringLiteral("First line\n\nThird line\nFourth line"));
    EXPECT_EQ(observation.visibleFrame, Rect(300, 100, 400, 100));
}

TEST_F(PointObserverTest, APlainLabelIsNotCapturedBelow)
{
    const AXObservation observation = observe(Point { 320, 35 });
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->value, QStringLiteral("Plain label"));
    EXPECT_EQ(observation.pointed->descendantText, std::nullopt);
    // A capture asks whether an element is hidden; nothing else does. The window's scan for a player
    // captures the label among the rest, and only after the window itself: a capture of the label
    // for its own text would come first. (One read asks an element once, so the scan asks it only
    // when no capture did before.)
    const auto capturing = [](const sim::SimAccessibilityCall& call) {
        return call.operation == Operation::copyMultipleAttributeValues
            && call.attributes.contains(QStringLiteral("AXHidden"));
    };
    std::optional<std::size_t> window;
    std::optional<std::size_t> label;
    const std::vector<sim::SimAccessibilityCall> calls = sim().callLog().calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (capturing(calls[i]) && calls[i].element == QStringLiteral("win") && !window) {
            window = i;
        }
        if (capturing(calls[i]) && calls[i].element == QStringLiteral("label") && !label) {
            label = i;
        }
    }
    ASSERT_TRUE(window && label) << "the window's scan for a player reads the label";
    EXPECT_LT(*window, *label) << "never captured for its own text";
}

// A plim pays for each attribute of an element once: the window, the element, its snapshot, the
// captures and the searches around it share what the read has seen. (Once the application is
// switched on; the read right after switching it on waits and asks again on purpose.)
TEST_F(PointObserverTest, OneReadAsksEachAttributeOfAnElementOnce)
{
    for (const Point point : { Point { 320, 35 }, Point { 302, 104 }, Point { 50, 50 } }) {
        observe(point);
        sim().callLog().clear();
        observe(point);
        std::map<std::pair<QString, QString>, int> asked;
        for (const sim::SimAccessibilityCall& call : sim().callLog().calls()) {
            if (call.operation != Operation::copyAttributeValue
                && call.operation != Operation::copyMultipleAttributeValues
                && call.operation != Operation::attributeValueCount) {
                continue;
            }
            for (const QString& attribute : call.attributes) {
                const int times = ++asked[std::pair(call.element, attribute)];
                EXPECT_EQ(times, 1) << attribute.toStdString() << " of " << call.element.toStdString()
                                    << " asked again at " << point.x << "," << point.y;
            }
        }
        EXPECT_FALSE(asked.empty());
    }
}

TEST_F(PointObserverTest, APictureInALinkGivesTheLinkAndItsCaption)
{
    const AXObservation observation = observe(Point { 50, 50 });
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->role, QStringLiteral("AXImage"));
    EXPECT_EQ(observation.enclosingLinkURL, QUrl(QStringLiteral("https://example.com/big")));
    ASSERT_TRUE(observation.imageCaption.has_value());
    EXPECT_TRUE(observation.imageCaption->contains(QStringLiteral("A cat on a mat")))
        << observation.imageCaption->toStdString();
    EXPECT_EQ(observation.media, std::nullopt);
}

TEST_F(PointObserverTest, AnOverlayAboveAPlayerTakesThePlayerAndItsFileName)
{
    const AXObservation observation = observe(Point { 150, 750 });
    ASSERT_TRUE(observation.media.has_value());
    EXPECT_EQ(observation.media->positionSeconds, 42);
    EXPECT_EQ(observation.media->title, QStringLiteral("holiday.mp4"))
        << "the window's title was all the player had";
    EXPECT_EQ(observation.visibleFrame, Rect(0, 650, 600, 230)) << "the player, cut by the window";
    ASSERT_EQ(m_memory.records().size(), 1u);
    EXPECT_EQ(nameOf(m_memory.records().front().slider), QStringLiteral("movieSlider"));
    EXPECT_FALSE(m_memory.records().front().verified) << "the slider did not move while sampled";
}

// A copy's read leaves the search for a player until its clipboard is written only where that
// search can do no more than add a player; what it then gives is what the whole read gives.
TEST_F(PointObserverTest, ThePlayerSearchWaitsOnlyWhereItCanOnlyAddAPlayer)
{
    const struct {
        const char* name;
        Point at;
        bool waits;
        bool player;
    } cases[] = {
        { "a label", Point { 320, 35 }, true, false },
        { "a player's button", Point { 20, 860 }, true, true },
        { "a media file's name", Point { 20, 640 }, true, true },
        { "a picture", Point { 50, 50 }, false, false },
        { "an overlay above a player", Point { 150, 750 }, false, true },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        PointObserver::Staged staged
            = m_observer.observeStaged(screenPoint(each.at.x, each.at.y), false, 0.25f);
        EXPECT_EQ(bool(staged.rest), each.waits);
        const std::optional<AXObservation> whole = staged.rest ? staged.rest() : std::nullopt;
        if (each.waits) {
            EXPECT_EQ(staged.observation.media, std::nullopt);
            EXPECT_EQ(whole.has_value(), each.player) << "given again only when a player changed it";
        }
        const AXObservation result = whole.value_or(staged.observation);
        ASSERT_EQ(result.media.has_value(), each.player);
        // The same but for when the player was sampled.
        const AXObservation expected = observe(each.at);
        EXPECT_EQ(result.pointed, expected.pointed);
        EXPECT_EQ(result.visibleFrame, expected.visibleFrame);
        EXPECT_EQ(result.enclosingLinkURL, expected.enclosingLinkURL);
        EXPECT_EQ(result.imageCaption, expected.imageCaption);
        if (result.media && expected.media) {
            EXPECT_EQ(result.media->title, expected.media->title);
            EXPECT_EQ(result.media->positionSeconds, expected.media->positionSeconds);
            EXPECT_EQ(result.media->playerFrame, expected.media->playerFrame);
        }
    }
}

TEST_F(PointObserverTest, AnUnconfirmedWebPositionIsDroppedAndNoNudgeWhenControlsShow)
{
    sim().graft(QStringLiteral("web"), QStringLiteral(R"(AXGroup frame=0,300,800,290 #webPlayer
  AXButton title="Play" frame=10,560,30,20 #webPlay
  AXButton title="Mute" frame=50,560,30,20
  AXSlider AXValue=12 AXMaxValue=300 frame=100,565,600,10 #webSlider
)"));
    sim().setWriteError(QStringLiteral("webSlider"), QStringLiteral("AXFocused"), AXError::cannotComplete);
    m_platform.eventSystem().setPointerLocation(Point { 20, 565 });
    const AXObservation observation = observe(Point { 20, 565 });
    ASSERT_TRUE(observation.media.has_value());
    EXPECT_EQ(observation.media->positionSeconds, std::nullopt) << "never guessed";
    EXPECT_EQ(observation.media->durationSeconds, 300);
    EXPECT_EQ(observation.visibleFrame, Rect(0, 300, 800, 290));
    EXPECT_EQ(m_nudge.count, 0) << "the controls already show";
}

TEST_F(PointObserverTest, HiddenControlsAreRevealedAndTheDeeperReadKeepsWhatItReads)
{
    sim().graft(QStringLiteral("web"), QStringLiteral(R"(AXGroup frame=0,300,800,290 hidden #webPlayer
  AXButton title="Play" frame=10,560,30,20 #webPlay
  AXButton title="Mute" frame=50,560,30,20
  AXSlider AXValue=12 AXMaxValue=300 frame=100,565,600,10 #webSlider
)"));
    sim().setWriteError(QStringLiteral("webSlider"), QStringLiteral("AXFocused"), AXError::cannotComplete);
    // The player is known from an earlier read, though its controls are hidden now.
    MediaObservation known;
    known.positionSeconds = 12;
    known.durationSeconds = 300;
    known.playerFrame = Rect(0, 20, 800, 580);
    known.seekFrame = Rect(100, 565, 600, 10);
    known.sliderReadsSeconds = true;
    m_sliders.rememberSlider(
        known, element(QStringLiteral("webSlider")), element(QStringLiteral("win")), false);
    m_nudge.onNudge = [this] {
        sim().setAttribute(QStringLiteral("webPlayer"), QStringLiteral("AXHidden"), AXValue::fromBool(false));
    };
    m_platform.eventSystem().setPointerLocation(Point { 20, 565 });

    const AXObservation observation = observe(Point { 20, 565 });
    EXPECT_EQ(m_nudge.count, 1);
    ASSERT_TRUE(observation.media.has_value());
    EXPECT_EQ(observation.media->positionSeconds, 12) << "the deeper read keeps the unconfirmed position";
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->title, QStringLiteral("Play")) << "the second read sees the controls";
}

// Over a bare page nothing speaks of a player, only nothing to plim: the look for hidden controls
// (a nudge and up to six walks of the window) is handed over and the read answers at once. Without
// a place to hand it to, it is made before the answer.
TEST_F(PointObserverTest, ALookForAPlayerOverABarePageIsHandedOverWhereItCanBe)
{
    struct Case {
        const char* name;
        bool handedOver;
        int nudges;
        int waits;
    };
    const std::vector<Case> cases {
        { "handed over", true, 0, 0 },
        { "made here", false, 1, 6 },
    };
    m_platform.eventSystem().setPointerLocation(Point { 600, 400 });
    observe(Point { 600, 400 }); // the application was switched on, with its waits
    for (const Case& item : cases) {
        std::vector<Point> handed;
        PointObserver::Facilities facilities { m_platform.accessibility(), m_platform.workspace(),
            m_platform.screens(), m_platform.clock(), m_sleeper, m_switches, m_roleRules, m_cache, m_sliders,
            m_memory, m_reveal, test::isMediaAddress,
            [this](const AXObservation& observation) { return m_hasItem(observation); } };
        if (item.handedOver) {
            facilities.revealLater = [&handed](Point screenPoint) { handed.push_back(screenPoint); };
        }
        PointObserver observer(facilities);
        m_nudge.count = 0;
        m_sleeper.count = 0;

        const AXObservation observation
            = observer.observe(screenPoint(600, 400), std::nullopt, false, 0.25f);
        ASSERT_TRUE(observation.pointed.has_value()) << item.name;
        EXPECT_EQ(observation.pointed->role, QStringLiteral("AXWebArea")) << item.name;
        EXPECT_EQ(m_nudge.count, item.nudges) << item.name;
        EXPECT_EQ(m_sleeper.count, item.waits) << item.name;
        EXPECT_EQ(handed, item.handedOver ? std::vector<Point> { screenPoint(600, 400) } : std::vector<Point> {})
            << item.name;
    }
}

TEST_F(PointObserverTest, ReusingTheAimTakesItsDescribedElementOrMarksTheSameSpot)
{
    const Point axPoint { 320, 35 };
    m_cache.fill(AimCache::Entry { element(QStringLiteral("label")),
        AccessibilityTarget::Peek { Rect(300, 900 - 50, 100, 20), "text", std::nullopt, false }, true,
        element(QStringLiteral("search")), axPoint });
    EXPECT_EQ(observe(axPoint, true).pointed->role, QStringLiteral("AXTextField"));
    EXPECT_EQ(observe(axPoint, false).pointed->role, QStringLiteral("AXStaticText"));

    m_cache.fill(AimCache::Entry { element(QStringLiteral("label")), std::nullopt, true,
        element(QStringLiteral("label")), Point { 321, 36 } });
    const AXObservation same = observe(axPoint, true);
    AXNodeSnapshot bare;
    bare.role = QStringLiteral("AXGroup");
    bare.frame = Rect(300, 30, 100, 20);
    EXPECT_EQ(same.pointed, bare);
    EXPECT_EQ(same.visibleFrame, std::nullopt);

    // An aim that found nothing there only because the application answered late is read again.
    m_cache.fill(AimCache::Entry { element(QStringLiteral("label")), std::nullopt, false,
        element(QStringLiteral("label")), Point { 321, 36 } });
    EXPECT_EQ(observe(axPoint, true).pointed->value, QStringLiteral("Plain label"));
}

// A plim right after the aim found its element, the pointer where the aim found it, takes the aim's
// hit test and does not make it again; what the aim's full read was told goes on to it when that
// read is as recent and no plim took it yet. The pointer moved, an aim no longer fresh or cut short:
// the plim reads afresh. Either way it finds the same.
TEST_F(PointObserverTest, APlimRightAfterTheAimAtItsPlaceTakesTheAimsHitTest)
{
    const Point axPoint { 320, 35 };
    const AXObservation fresh = observe(axPoint);
    ASSERT_TRUE(fresh.pointed.has_value());
    constexpr double kept = PointObserver::aimAnswersKept;
    struct Case {
        const char* name;
        Point aimedAt;
        double foundAgo;
        double readAgo;
        bool settled;
        bool taken;
        bool hitTest;
        bool told;
    };
    const Case cases[] = {
        { "at once", axPoint, 0, 0, true, false, false, true },
        { "a jitter away, in time", Point { 321, 36 }, kept - 0.05, kept - 0.05, true, false, false, true },
        { "found again, read long before", axPoint, 0, kept + 3, true, false, false, false },
        { "told to a plim before", axPoint, 0, 0, true, true, false, false },
        { "the pointer moved", Point { 326, 35 }, 0, 0, true, false, true, false },
        { "too late", axPoint, kept + 0.05, kept + 0.05, true, false, true, false },
        { "cut short", axPoint, 0, 0, false, false, true, false },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const auto told = std::make_shared<AXReadMemo>();
        if (each.taken) {
            told->close();
        }
        const double now = m_platform.clock().uptime();
        m_cache.fill(AimCache::Entry { element(QStringLiteral("label")),
            AccessibilityTarget::Peek { Rect(300, 900 - 50, 100, 20), "text", std::nullopt, false },
            each.settled, element(QStringLiteral("label")), each.aimedAt, told, now - each.readAgo,
            now - each.foundAgo });
        sim().callLog().clear();
        const AXObservation observation = observe(axPoint, true);
        EXPECT_EQ(!sim().callLog().calls(Operation::copyElementAtPosition).empty(), each.hitTest);
        EXPECT_EQ(observation.pointed, fresh.pointed);
        EXPECT_EQ(observation.visibleFrame, fresh.visibleFrame);
        EXPECT_EQ(observation.windowTitle, fresh.windowTitle);
        EXPECT_EQ(observation.isWebContent, fresh.isWebContent);
        EXPECT_EQ(told->isClosed(), each.taken || each.told) << "a plim takes a read's answers once";
    }
}

// The aim keeps its element with the aim's own short time-out; a plim that takes it over asks it
// with the plim's longer one, so a busy application still answers it in time.
TEST_F(PointObserverTest, TheAimsElementIsAskedWithThePlimsTimeOut)
{
    const Point axPoint { 320, 35 };
    AXUIElement kept = element(QStringLiteral("search"));
    kept.setMessagingTimeout(0.08);
    m_cache.fill(AimCache::Entry { element(QStringLiteral("label")),
        AccessibilityTarget::Peek { Rect(300, 900 - 50, 100, 20), "text", std::nullopt, false }, true, kept,
        axPoint });
    sim().callLog().clear();
    EXPECT_EQ(observe(axPoint, true).pointed->role, QStringLiteral("AXTextField"));
    const std::vector<sim::SimAccessibilityCall> calls = sim().callLog().callsOn(QStringLiteral("search"));
    ASSERT_FALSE(calls.empty());
    for (const sim::SimAccessibilityCall& call : calls) {
        EXPECT_DOUBLE_EQ(call.timeout, 0.25f);
    }
    EXPECT_DOUBLE_EQ(kept.messagingTimeout(), 0.08);
}

TEST_F(PointObserverTest, AFreshlySwitchedApplicationIsGivenTimeToBuildItsTree)
{
    sim().load(
        QStringLiteral("app pid=300 name=\"Fresh\" #fresh\n  AXWindow frame=900,0,300,300 #freshWin\n"));
    m_sleeper.onSleep = [this](int count) {
        if (count == 2) {
            sim().graft(
                QStringLiteral("freshWin"), QStringLiteral("AXButton title=\"Go\" frame=910,10,50,20 #go\n"));
        }
    };
    const AXObservation observation = observe(Point { 920, 15 });
    EXPECT_EQ(m_sleeper.count, 2);
    ASSERT_TRUE(observation.pointed.has_value());
    EXPECT_EQ(observation.pointed->title, QStringLiteral("Go"));
}

TEST_F(PointObserverTest, AHungApplicationCostsBoundedTimeAndGivesWhatWasFound)
{
    observe(Point { 320, 35 }); // the application was switched on while it still answered
    sim().setHung(100, true);
    const double start = m_platform.clock().uptime();
    const AXObservation observation = observe(Point { 320, 35 });
    // The hit test and the window read each wait out the 0.25 s time-out and give up.
    EXPECT_EQ(observation.appName, QStringLiteral("Browser"));
    EXPECT_EQ(observation.pointed, std::nullopt);
    EXPECT_EQ(observation.windowTitle, std::nullopt);
    EXPECT_LE(m_platform.clock().uptime() - start, 0.5 + 1e-9);
}

} // namespace
} // namespace plim
