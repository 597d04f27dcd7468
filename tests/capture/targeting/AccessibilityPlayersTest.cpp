/*
 * Checks the rules that decide when an observation calls for a deeper read, and the searches that
 * look for a player: by media file name, in an element's tree, in a whole window, and after a
 * nudge of the pointer. The rules run on observations put together by the small helpers, the
 * searches on a simulated desktop that each fixture loads in its constructor. Where the result
 * alone does not show what was read, the tests count calls in the desktop's log. The scripted
 * sleeper changes the desktop in the middle of a search, on virtual time.
 */
#include "capture/support/ObservationFixture.h"

#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/media/AccessibilityPlayers.h"
#include "capture/media/PlayerlessWindows.h"

namespace plim::AccessibilityTarget {
namespace {

using test::isMediaAddress;
using test::ObservationFixture;

struct DeeperCase {
    const char* name;
    AXObservation observation;
    // What the callback given to wantsDeeperRead() answers, in place of the context builder's own
    // check.
    bool hasItem;
    bool expected;
};

// A position of nullopt still attaches a player, which is how a case gets media whose time is
// unknown.
AXObservation withMedia(std::optional<double> position, std::optional<QString> selected = std::nullopt)
{
    AXObservation observation;
    MediaObservation media;
    media.positionSeconds = position;
    observation.media = media;
    observation.selectedText = std::move(selected);
    return observation;
}

// The window's frame goes in beside the element's because the picture cases weigh one against the
// other.
AXObservation pointedAt(std::optional<QString> role, std::optional<QString> title,
    std::optional<Rect> frame = {}, std::optional<Rect> window = {})
{
    AXObservation observation;
    AXNodeSnapshot pointed;
    pointed.role = std::move(role);
    pointed.title = std::move(title);
    pointed.frame = frame;
    observation.pointed = pointed;
    observation.windowFrame = window;
    return observation;
}

AXObservation showingDocument(const QString& address)
{
    AXObservation observation;
    observation.documentURL = QUrl(address);
    return observation;
}

class DeeperReads : public ::testing::TestWithParam<DeeperCase> { };

TEST_P(DeeperReads, FollowTheFirstRuleThatApplies)
{
    const bool hasItem = GetParam().hasItem;
    EXPECT_EQ(wantsDeeperRead(GetParam().observation, isMediaAddress,
                  [hasItem](const AXObservation&) { return hasItem; }),
        GetParam().expected);
}

// A selection with text rules out the deeper read even where there is no item, while a blank one
// lets the player without a position ask for it. In a window of 400 by 600, a picture of 400 by
// 300 covers exactly half and qualifies; one point less in height and it does not. The case names
// become test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AccessibilityPlayers, DeeperReads,
    ::testing::Values(
        DeeperCase { "selectionWins", withMedia(std::nullopt, QStringLiteral(" x ")), false, false },
        DeeperCase { "blankSelectionDoesNot", withMedia(std::nullopt, QStringLiteral("  ")), true, true },
        DeeperCase { "playerWithoutPosition", withMedia(std::nullopt), true, true },
        DeeperCase { "playerWithPosition", withMedia(12.0), false, false },
        DeeperCase { "mediaDocument", showingDocument(QStringLiteral("file:///films/trip.mkv")), true, true },
        DeeperCase { "textDocument", showingDocument(QStringLiteral("file:///notes/trip.txt")), true, false },
        DeeperCase { "titledWithAFileName",
            pointedAt(QStringLiteral("AXButton"), QStringLiteral(" clip.mov ")), true, true },
        DeeperCase { "fileNameBehindAFolder",
            pointedAt(QStringLiteral("AXButton"), QStringLiteral("films/clip.mov")), true, false },
        DeeperCase {
            "nothingTheBuilderCanUse", pointedAt(QStringLiteral("AXWindow"), std::nullopt), false, true },
        DeeperCase { "largePicture",
            pointedAt(QStringLiteral("AXImage"), std::nullopt, Rect(0, 0, 400, 300), Rect(0, 0, 400, 600)),
            true, true },
        DeeperCase { "smallPicture",
            pointedAt(QStringLiteral("AXImage"), std::nullopt, Rect(0, 0, 400, 299), Rect(0, 0, 400, 600)),
            true, false }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccessibilityPlayers, AttachingALargerPlayerWidensTheVisibleFrameToItsPartInTheWindow)
{
    MediaObservation player;
    player.playerFrame = Rect(0, 100, 1000, 400);
    AXNodeSnapshot button;
    button.frame = Rect(10, 450, 30, 20);
    AXObservation observation;
    observation.visibleFrame = button.frame;
    // The player is 1000 wide but the window ends at 800, so the part that counts as visible is
    // 800 by 400. It replaces the button's own 30 by 20.
    attachMedia(player, Rect(0, 0, 800, 600), observation, button);
    EXPECT_EQ(observation.media, player);
    EXPECT_EQ(observation.visibleFrame, Rect(0, 100, 800, 400));

    AXNodeSnapshot page;
    page.frame = Rect(0, 0, 1200, 900);
    AXObservation whole;
    whole.visibleFrame = page.frame;
    attachMedia(player, Rect(0, 0, 800, 600), whole, page);
    EXPECT_EQ(whole.visibleFrame, page.frame) << "a player smaller than the element leaves it";
}

// The window holds near misses for the searches. Of the four names, only #videoName is a bare
// media file name in a static text. #tinyPlayer makes the window one that already shows a player,
// so a test that needs a nudge has to remove #bigButton first.
class PlayerSearches : public ObservationFixture {
protected:
    PlayerSearches()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Player" #app
  AXWindow title="Films" frame=0,0,800,600 #win
    AXStaticText value="  trip.mp4 " frame=10,10,100,20 #videoName
    AXStaticText value="films/trip.mp4" frame=10,40,100,20 #pathName
    AXStaticText value="notes.txt" frame=10,70,100,20 #textName
    AXButton title="trip.mp4" frame=10,100,100,20 #buttonName
    AXButton frame=0,200,400,200 #bigButton
      AXGroup frame=10,210,40,40 #tinyPlayer
        AXButton title="Play" frame=10,210,10,10
        AXButton title="Mute" frame=20,210,10,10
        AXSlider AXValue=3 AXMaxValue=120 frame=10,230,40,5
    AXGroup frame=500,200,3,2 #tinyGroup
      AXGroup frame=500,200,2,2 #dot
        AXImage frame=500,200,0.5,1 #speck
    AXStaticText value="speck" frame=500,202,1,1
)"));
    }
};

// The search of a whole window for a player, remembering the windows found without one.
class WindowSearches : public ObservationFixture {
protected:
    WindowSearches()
    {
        sim().load(QStringLiteral(R"(
app pid=300 name="Editor" #editor
  AXWindow title="Notes" frame=0,0,800,600 #notesWin
    AXGroup frame=0,0,800,600 #page
      AXStaticText value="A line" frame=10,10,100,20
)"));
    }
    // What one search records in m_known reaches the next, so the order of calls within a test
    // matters.
    std::optional<MediaObservation> search()
    {
        return windowMedia(
            ax(), m_platform.clock(), element(QStringLiteral("notesWin")), AXCapture {}, &m_known);
    }
    // #page lies directly below the window, so reads of its role tell whether a search went into
    // the tree.
    std::size_t pageReads()
    {
        return sim().callLog().readCount(QStringLiteral("page"), QStringLiteral("AXRole"));
    }

    PlayerlessWindows m_known;
};

TEST_F(WindowSearches, AWindowWithoutAPlayerIsReadAgainOnlyOnceItsTreeChanged)
{
    // Where the application does not announce its changes, every search reads the window.
    EXPECT_EQ(search(), std::nullopt);
    const std::size_t once = pageReads();
    // With a count of zero the doubling checked below would hold without proving anything.
    ASSERT_GT(once, 0u);
    EXPECT_EQ(search(), std::nullopt);
    EXPECT_EQ(pageReads(), 2 * once);

    sim().setAnnouncesChanges(true);
    EXPECT_EQ(search(), std::nullopt);
    // The first search after the switch may still read the tree, so the baseline is taken behind
    // it; only the next one must leave the count alone.
    const std::size_t announced = pageReads();
    EXPECT_EQ(search(), std::nullopt);
    EXPECT_EQ(pageReads(), announced) << "the same tree is not read again";

    // The graft has to undo what m_known holds about this window. The slider's value of 7 then
    // comes back as the position in seconds.
    sim().graft(QStringLiteral("page"), QStringLiteral(R"(AXGroup frame=100,100,400,300
  AXButton title="Play" frame=110,370,30,20
  AXButton title="Mute" frame=150,370,30,20
  AXSlider AXValue=7 AXMaxValue=90 frame=200,375,280,10)"));
    const std::optional<MediaObservation> media = search();
    ASSERT_TRUE(media.has_value()) << "a player added since is found";
    EXPECT_EQ(media->positionSeconds, 7);
    EXPECT_TRUE(search().has_value());
    // Two searches ran since `announced` was taken, so the count must have grown by at least two.
    EXPECT_GT(pageReads(), announced + 1) << "a window with a player is read every time";
}

TEST_F(PlayerSearches, MediaFileNamesAreBareNamesWithAMediaExtension)
{
    EXPECT_EQ(mediaFileName(ax(), element(QStringLiteral("videoName")), isMediaAddress),
        QStringLiteral("trip.mp4"));
    EXPECT_EQ(mediaFileName(ax(), element(QStringLiteral("pathName")), isMediaAddress), std::nullopt);
    EXPECT_EQ(mediaFileName(ax(), element(QStringLiteral("textName")), isMediaAddress), std::nullopt);
    EXPECT_EQ(mediaFileName(ax(), element(QStringLiteral("buttonName")), isMediaAddress), std::nullopt);
    // The window's own title is Films, so this name has to come from an element inside it.
    EXPECT_EQ(
        mediaFileTitle(ax(), element(QStringLiteral("win")), isMediaAddress), QStringLiteral("trip.mp4"));
}

TEST_F(PlayerSearches, ANameIsOnlyEverJudgedByItsExtension)
{
    QList<QUrl> judged;
    // Answers no to whatever it gets, so the two results below say little; the recorded URLs are
    // what the test is about.
    const MediaAddressTest recording = [&judged](const QUrl& url) {
        judged.append(url);
        return false;
    };
    EXPECT_FALSE(namesMediaFile(QStringLiteral("../../etc/passwd.mp4"), recording));
    EXPECT_FALSE(namesMediaFile(QStringLiteral("..mp4"), recording));
    // The name with slashes is turned down before the judge is asked, so only ..mp4 arrives. Its
    // dots stay part of the file name and do not lead to a parent folder.
    ASSERT_EQ(judged.size(), 1);
    EXPECT_EQ(judged[0], QUrl(QStringLiteral("file:///..mp4")));
}

TEST_F(PlayerSearches, ATinyPlayerInsideALargeControlIsNotItsPlayer)
{
    NodeBudget budget(100);
    const std::optional<AXTreeNode> tree
        = captureTree(ax(), m_platform.clock(), element(QStringLiteral("bigButton")), std::nullopt, 0, budget,
            m_platform.clock().now().addingSeconds(1), nullptr);
    ASSERT_TRUE(treeShowsMedia(tree, AXCapture {}));
    // The tree does show a player, so the refusal comes from the sizes: 40 by 40 is 1,600 pt² of
    // the button's 80,000, or 2 percent.
    EXPECT_EQ(elementMedia(ax(), m_platform.clock(), element(QStringLiteral("bigButton")), tree,
                  Rect(0, 200, 400, 200), AXCapture {}),
        std::nullopt);
    // The same tree with a frame no larger than the player is accepted.
    EXPECT_TRUE(elementMedia(ax(), m_platform.clock(), element(QStringLiteral("bigButton")), tree,
        Rect(0, 200, 40, 40), AXCapture {})
                    .has_value());
    EXPECT_EQ(elementMedia(ax(), m_platform.clock(), element(QStringLiteral("speck")), std::nullopt,
                  std::nullopt, AXCapture {}),
        std::nullopt)
        << "no frame, no search upward";
}

TEST_F(PlayerSearches, TheCaptionOfATinyImageIsSearchedUpToSixSquarePoints)
{
    // The dot (4 pt²) qualifies, the group around it (6 pt²) too; the window does not.
    sim().callLog().clear();
    // The result is left aside, since the test only asks which elements the search went through.
    captionNearImage(
        ax(), m_platform.clock(), element(QStringLiteral("speck")), AXCapture {}, Rect(500, 200, 0.5, 1));
    bool capturedGroup = false;
    for (const auto& call : sim().callLog().callsOn(QStringLiteral("tinyGroup"))) {
        // A single call for 13 attributes counts as a capture here, so this number must follow any
        // change to the set that a capture reads.
        capturedGroup = capturedGroup || call.attributes.size() == 13;
    }
    EXPECT_TRUE(capturedGroup);
}

TEST_F(PlayerSearches, RevealingControlsNeedsThePointerStillAndNoPlayerShowing)
{
    // The pointer is given with y down, but revealPlayerControls() takes a screen point with y up.
    // screenPoint(300, 300) is (300, 600), the same place as a pointer at (300, 300), so the two
    // differ here by 3 pt in x alone.
    m_platform.eventSystem().setPointerLocation(Point { 303, 300 });
    EXPECT_FALSE(m_reveal.revealPlayerControls(screenPoint(300, 300)));
    EXPECT_EQ(m_nudge.count, 0) << "the pointer moved 3 pt away";

    m_platform.eventSystem().setPointerLocation(Point { 300, 300 });
    EXPECT_FALSE(m_reveal.revealPlayerControls(screenPoint(300, 300)));
    EXPECT_EQ(m_nudge.count, 0) << "the window already shows a player";
}

TEST_F(PlayerSearches, ANudgeThatBringsUpAPlayerAsksForTheDeeperRead)
{
    // Takes #tinyPlayer away with it; otherwise the window would already show a player and no
    // nudge would be made.
    sim().remove(QStringLiteral("bigButton"));
    m_platform.eventSystem().setPointerLocation(Point { 300, 300 });
    m_sleeper.onSleep = [this](int count) {
        // The player comes up during the third wait, so the search must stop there and leave the
        // remaining waits unused.
        if (count == 3) {
            sim().graft(QStringLiteral("win"), QStringLiteral(R"(AXGroup frame=0,300,800,300
  AXButton title="Play" frame=10,560,30,20
  AXButton title="Mute" frame=50,560,30,20
  AXSlider AXValue=12 AXMaxValue=300 frame=100,565,600,10
)"));
        }
    };
    EXPECT_TRUE(m_reveal.revealPlayerControls(screenPoint(300, 300)));
    EXPECT_EQ(m_nudge.count, 1);
    EXPECT_EQ(m_sleeper.count, 3);

    m_sleeper.count = 0;
    m_sleeper.onSleep = nullptr;
    // A bare window never brings up a player, so all the waits run out: 6 times 40 ms, or 240 ms
    // on the virtual clock.
    sim().load(QStringLiteral("app pid=200\n  AXWindow frame=0,0,800,600\n"));
    EXPECT_FALSE(m_reveal.revealPlayerControls(screenPoint(300, 300)));
    EXPECT_EQ(m_sleeper.count, 6) << "six looks, 40 ms apart";
}

TEST_F(PlayerSearches, ACaptureAtAPointWalksUpButNeverToTheApplication)
{
    // The point (20, 15) lies in #videoName, which starts at (10, 10) and is 100 by 20. With 0
    // steps up the capture is that text itself, its blanks kept.
    const std::optional<AXCapture> own = m_reveal.captureAt(std::nullopt, 0, screenPoint(20, 15));
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->root.value, QStringLiteral("  trip.mp4 "));
    EXPECT_EQ(own->windowTitle, QStringLiteral("Films"));
    // The window is one step above the text and the application two, so 5 steps would go past the
    // window if the walk did not end there.
    const std::optional<AXCapture> up = m_reveal.captureAt(std::nullopt, 5, screenPoint(20, 15));
    ASSERT_TRUE(up.has_value());
    EXPECT_EQ(up->root.role, QStringLiteral("AXWindow"));
}

} // namespace
} // namespace plim::AccessibilityTarget
