/*
 * Runs the looping clip, its poster and the view around both on a scripted player, so no real
 * video is decoded. A table first checks the plain function that turns window and application
 * conditions into play or pause. The later tests show, hide and close real widgets and read the
 * outcome from a record that the test and the player share. The raw player pointer beside it is
 * borrowed, since the clip takes ownership of the player. Window changes reach the clip through
 * events, so a test usually has to turn the event loop before it looks at the record.
 */
#include "app/kit/KitTestSupport.h"
#include "app/onboarding/LoopingVideo.h"
#include "app/onboarding/LoopingVideoRule.h"
#include "app/onboarding/TourStep.h"
#include "app/onboarding/TourVideoPoster.h"
#include "app/onboarding/TourVideoView.h"
#include "app/onboarding/TourView.h"
#include "app/onboarding/TourVideoTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::ScriptedVideoPlayer;
using Play = LoopingVideoPlayback;

TEST(LoopingVideoRuleTest, PlaysOnlyWhileTheClipCanBeSeen)
{
    // forceStop, hidden, hasWindow, visible, minimised, exposed, active → playback
    struct Row {
        const char* name;
        LoopingVideoConditions conditions;
        Play playback;
    };
    // Filled by position, in the order of the comment above. The values are all bools, so
    // reordering the struct's fields would still compile and would silently change what the rows
    // test.
    const LoopingVideoConditions shown { false, false, true, true, false, true, true };
    // Captures the baseline by value and edits a copy, so a row differs from the shown state just
    // in what its lambda sets, and no row affects another.
    auto with = [shown](auto edit) {
        LoopingVideoConditions c = shown;
        edit(c);
        return c;
    };
    const std::vector<Row> rows {
        { "shown and active", shown, Play::play },
        { "shown while another program is active", with([](auto& c) { c.applicationActive = false; }), Play::play },
        { "closing", with([](auto& c) { c.forceStop = true; }), Play::pause },
        { "program hidden", with([](auto& c) { c.applicationHidden = true; }), Play::pause },
        { "no window", with([](auto& c) { c.hasWindow = false; }), Play::pause },
        { "window hidden", with([](auto& c) { c.windowVisible = false; }), Play::pause },
        { "window minimised", with([](auto& c) { c.windowMinimized = true; }), Play::pause },
        { "covered by our own window", with([](auto& c) { c.windowExposed = false; }), Play::pause },
        { "covered while another program is active", with([](auto& c) {
             // Missing exposure counts against the clip while our program is the active one. With
             // both flags false the answer is play again.
             c.windowExposed = false;
             c.applicationActive = false;
         }),
            Play::play },
        // The earlier rules win over a window that says it is on screen.
        { "closing though exposed and idle", with([](auto& c) {
             // The window is still exposed and inactivity by itself gives play, so the pause can
             // come from forceStop alone.
             c.forceStop = true;
             c.applicationActive = false;
         }),
            Play::pause },
        { "minimised though another program is active", with([](auto& c) {
             // Unexposed and inactive together gave play in the covered row above, so here it is
             // the minimised flag that decides.
             c.windowMinimized = true;
             c.windowExposed = false;
             c.applicationActive = false;
         }),
            Play::pause },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(loopingVideoPlayback(row.conditions), row.playback) << row.name;
    }
}

// A window holding one looping clip over a scripted player.
struct VideoWindow {
    VideoWindow()
    {
        // The raw pointer has to be taken before the move, because scripted is empty afterwards.
        // It stays good for as long as the clip keeps its player.
        auto scripted = std::make_unique<ScriptedVideoPlayer>(record);
        player = scripted.get();
        auto* layout = new QVBoxLayout(&window);
        video = new LoopingVideo(QUrl(QStringLiteral("qrc:/clip.mp4")), std::move(scripted));
        layout->addWidget(video);
        window.resize(320, 200);
        // Counts the calls instead of setting a flag, so a second report of a first frame would
        // show up.
        video->setOnFirstFrame([this] { ++firstFrames; });
    }

    // The window system's answers (exposure) arrive as events, and the clip reads them a turn
    // later: let both turns run.
    static void settle()
    {
        // Three passes leave one to spare beyond the two turns named above.
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
        }
    }

    // Declared first and so destroyed last. The video is its child and goes with it, after this
    // struct has released its share of the record; the player's own share keeps the record alive
    // until then.
    QWidget window;
    std::shared_ptr<ScriptedVideoPlayer::Record> record = std::make_shared<ScriptedVideoPlayer::Record>();
    ScriptedVideoPlayer* player = nullptr;
    LoopingVideo* video = nullptr;
    int firstFrames = 0;
};

TEST(LoopingVideoTest, FollowsItsWindowOnAndOffTheScreen)
{
    VideoWindow w;
    // The clip is loaded at construction, before the window is shown. Comparing the whole list
    // also catches a second load.
    EXPECT_EQ(w.record->loads, (std::vector<QUrl> { QUrl(QStringLiteral("qrc:/clip.mp4")) }));
    w.settle();
    EXPECT_FALSE(w.record->playing) << "a clip not on screen waits";

    struct Step {
        const char* what;
        std::function<void(QWidget&)> act;
        bool playing;
    };
    // The steps run in order on one window, each starting from the state the one before left
    // behind: "restored" means something only after "minimised".
    const std::vector<Step> steps {
        { "shown", [](QWidget& window) { window.show(); }, true },
        { "hidden", [](QWidget& window) { window.hide(); }, false },
        { "shown again", [](QWidget& window) { window.show(); }, true },
        { "minimised", [](QWidget& window) { window.setWindowState(Qt::WindowMinimized); }, false },
        { "restored", [](QWidget& window) {
             window.setWindowState(Qt::WindowNoState);
             window.show();
         },
            true },
        { "closed", [](QWidget& window) { window.close(); }, false },
        { "reopened", [](QWidget& window) { window.show(); }, true },
    };
    for (const Step& step : steps) {
        step.act(w.window);
        w.settle();
        EXPECT_EQ(w.record->playing, step.playing) << step.what;
    }
}

TEST(LoopingVideoTest, AClosingWindowStopsTheClipEvenWhenItStaysOnScreen)
{
    // A window that refuses to close stays shown, but its closing was asked for: the clip stops.
    class StubbornWindow final : public QWidget {
    protected:
        void closeEvent(QCloseEvent* event) override { event->ignore(); }
    } window;
    auto record = std::make_shared<ScriptedVideoPlayer::Record>();
    auto* video = new LoopingVideo(QUrl(), std::make_unique<ScriptedVideoPlayer>(record), &window);
    window.show();
    VideoWindow::settle();
    // Without this check the test would also pass for a clip that had never started.
    ASSERT_TRUE(record->playing);
    window.close();
    // There is no settle() before this line: the pause has to happen inside close() itself, not in
    // a later turn of the event loop.
    EXPECT_FALSE(record->playing);
    EXPECT_TRUE(window.isVisible());
    // The request to stop is not kept as a lasting state: asked afterwards, the conditions no
    // longer report it.
    EXPECT_FALSE(video->conditions(false).forceStop);
}

TEST(LoopingVideoTest, AVideoOutsideAnyWindowNeverPlays)
{
    auto record = std::make_shared<ScriptedVideoPlayer::Record>();
    LoopingVideo video(QUrl(), std::make_unique<ScriptedVideoPlayer>(record));
    // Qt turns a widget without a parent into a window of its own when it is shown. The clip must
    // not take itself for the window it lives in, so hasWindow stays false.
    video.show();
    QApplication::processEvents();
    EXPECT_FALSE(video.conditions(false).hasWindow);
    EXPECT_FALSE(record->playing);
}

TEST(LoopingVideoTest, TellsTheFirstFrameOnceAndNothingAfterTeardown)
{
    VideoWindow w;
    w.window.show();
    w.settle();
    // Red is the first frame. Green, and blue after a hide and a show, must not be reported again,
    // though the current frame keeps following the latest one.
    w.player->showFrame(Qt::red);
    w.player->showFrame(Qt::green);
    w.window.hide();
    w.window.show();
    w.settle();
    w.player->showFrame(Qt::blue);
    EXPECT_EQ(w.firstFrames, 1);
    EXPECT_EQ(w.video->currentFrame().pixelColor(0, 0), QColor(Qt::blue));

    w.video->teardown();
    EXPECT_TRUE(w.record->tornDown);
    EXPECT_FALSE(w.record->playing);
    // Hiding and showing restarts a living clip, as the steps of the test above expect, so staying
    // silent here shows that teardown is final.
    w.window.hide();
    w.window.show();
    w.settle();
    EXPECT_FALSE(w.record->playing) << "a torn-down clip never starts again";
}

TEST(LoopingVideoTest, ClicksGoThroughTheClip)
{
    VideoWindow w;
    // With this attribute Qt hands mouse events to whatever lies beneath the clip.
    EXPECT_TRUE(w.video->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The program's own clips, as the build packs them.
TEST(TourVideoViewTest, FindsEveryPageClipAndPosterAmongTheResources)
{
    for (const TourStep step : allTourSteps) {
        const std::optional<QString> name = videoName(step);
        // A step without a clip shows the summary page instead, so there is nothing to look up.
        if (!name) {
            continue;
        }
        SCOPED_TRACE(name->toStdString());
        const std::optional<QUrl> url = TourVideoView::videoURL(*name);
        // Must stop the test on failure, because the next line dereferences the value.
        ASSERT_TRUE(url.has_value());
        EXPECT_EQ(url->toString(), QStringLiteral("qrc:/onboarding/onboarding-%1.mp4").arg(*name));
        const std::optional<QImage> poster = TourVideoView::posterImage(*name);
        ASSERT_TRUE(poster.has_value());
        EXPECT_NEAR(double(poster->width()) / poster->height(), TourVideoView::aspectRatio, 0.05);
        // The poster is the clip's first frame: a clip recorded at the size of the page's frame
        // shows its text pixel for pixel, neither scaled down nor blown up.
        EXPECT_EQ(poster->size(), QSize(int(TourView::mediaSize.width), int(TourView::mediaSize.height)));
    }
    EXPECT_EQ(TourVideoView::videoURL(QStringLiteral("nothing")), std::nullopt);
    EXPECT_EQ(TourVideoView::posterImage(QStringLiteral("nothing")), std::nullopt);
    EXPECT_EQ(TourVideoView::videoURL(QString()), std::nullopt);
}

// A window around one TourVideoView. The view receives a factory instead of a player, so player
// stays null until the view asks for one, and a test can tell whether it ever did.
struct ClipPage {
    explicit ClipPage(const QString& name)
    {
        auto* layout = new QVBoxLayout(&window);
        view = new TourVideoView(name, QStringLiteral("Aim & copy"), kit.motion, [this] {
            auto scripted = std::make_unique<ScriptedVideoPlayer>(record);
            player = scripted.get();
            return scripted;
        });
        layout->addWidget(view);
        window.resize(560, 380);
    }

    // Declared before the window, so the motion handed to the view outlives the view.
    test::KitClock kit;
    QWidget window;
    std::shared_ptr<ScriptedVideoPlayer::Record> record = std::make_shared<ScriptedVideoPlayer::Record>();
    ScriptedVideoPlayer* player = nullptr;
    TourVideoView* view = nullptr;
};

TEST(TourVideoViewTest, ThePosterStandsInUntilTheFirstFrameThenFades)
{
    for (const bool reduceMotion : { false, true }) {
        SCOPED_TRACE(reduceMotion);
        ClipPage page(QStringLiteral("aim"));
        // The view already exists at this point, so the preference has to be read after
        // construction for both rounds to pass.
        page.kit.preferences.reduceMotion = reduceMotion;
        page.window.show();
        VideoWindow::settle();
        ASSERT_NE(page.player, nullptr);
        ASSERT_NE(page.view->poster(), nullptr);
        EXPECT_TRUE(page.record->playing);
        EXPECT_TRUE(page.view->poster()->showsPoster());
        EXPECT_EQ(page.view->accessibleDescription(), QStringLiteral("Still picture"));

        page.player->showFrame();
        EXPECT_TRUE(page.view->firstFrameShown());
        EXPECT_EQ(page.view->accessibleDescription(), QStringLiteral("Playing"));
        if (!reduceMotion) {
            EXPECT_TRUE(page.view->poster()->showsPoster()) << "fades, does not vanish";
            // At 0.09 the fade must be strictly between its ends; at 0.19 in total it must be
            // over. The virtual clock makes the halfway point repeatable.
            page.kit.advance(0.09);
            EXPECT_GT(page.view->poster()->opacity(), 0);
            EXPECT_LT(page.view->poster()->opacity(), 1);
            page.kit.advance(0.1);
        }
        // With reduced motion the clock has not moved at all, so the poster has to be gone as soon
        // as the first frame arrives.
        EXPECT_FALSE(page.view->poster()->showsPoster());
    }
}

TEST(TourVideoViewTest, KeepsTheClipInItsProportionsAndAMissingClipDrawsNothing)
{
    ClipPage page(QStringLiteral("aim"));
    page.window.show();
    QApplication::processEvents();
    const QRect clip = page.view->clipRect();
    // Whole pixels cannot hit the ratio exactly, hence the tolerance.
    EXPECT_NEAR(double(clip.width()) / clip.height(), TourVideoView::aspectRatio, 0.02);
    EXPECT_EQ(page.view->video()->geometry(), clip);
    EXPECT_TRUE(page.view->hasContent());

    ClipPage missing(QStringLiteral("nothing"));
    EXPECT_FALSE(missing.view->hasContent());
    EXPECT_EQ(missing.player, nullptr) << "no player is made for a clip that is not there";
    EXPECT_EQ(missing.view->poster(), nullptr);
}

} // namespace
} // namespace plim
