// The main roads on the simulated desktop: the aim read of the live outline is the program's own,
// reading the simulated applications; the contexts of the plims are scripted.
#include "app/support/CaptureTestSupport.h"

#include "app/control/AimReaderTargeting.h"
#include "app/control/ContextHUDController.h"
#include "app/control/ContextHUDModel.h"
#include "app/foundation/AppSettings.h"
#include "effects/AimHighlight.h"
#include "capture/elements/AccessibilitySwitches.h"
#include "capture/targeting/AimCache.h"
#include "capture/targeting/AimFollowUp.h"
#include "capture/targeting/AimReader.h"
#include "capture/parser/ParserRoleRules.h"
#include "capture/media/SliderMemory.h"
#include "effects/AimHighlight.h"
#include "platform/AXValue.h"

#include <gtest/gtest.h>

namespace plim {
namespace {

using test::builtText;
using test::CaptureTestBed;
using test::FakeContextSource;
using Picture = ContextCaptureCoordinator::Picture;

// Media players are not part of these roads.
class NoFollowUp final : public AimFollowUp {
public:
    // The callback is dropped without being called, so a test that needs a second pass after the
    // aim read would wait for it in vain.
    void followUpAim(Accessibility&, const AXUIElement&, bool, std::function<void()>, Point) override { }
};

// The first screen is 900 pt high: the accessibility rectangle (x, y, w, h) is (x, 900 - y - h,
// w, h) on screen.
Rect onScreen(Rect ax)
{
    // Flips the vertical axis and leaves x and the size alone. The second text line, (100, 130,
    // 300, 20), has its lower edge at 150, so it becomes (100, 750, 300, 20). The 900 has to match
    // the height of the simulated first screen.
    return Rect(ax.minX(), 900 - ax.maxY(), ax.width(), ax.height());
}

// Joins the real aim reader and its targeting to the coordinator over the simulated platform, with
// the contexts scripted through `contexts`. The later members are built from the earlier ones, so
// the order of the declarations matters both for building and for tearing down.
class CaptureRoadsTest : public testing::Test {
protected:
    CaptureRoadsTest()
        : fixture(CaptureTestBed::keepHistory)
    {
        // PlimWithPicture expects a screen capture request to go out, so the permission is there
        // before the environment starts.
        sim().permissions().setScreenCaptureGranted(true);
        // Indentation nests the elements and the word after # is the name the tests use for them.
        // Frames are in accessibility space, with y growing downwards: #line covers x 100 to 400
        // and y 100 to 120.
        sim().accessibility().load(QStringLiteral(R"(
app pid=501 name="Text Editor" bundle="org.gnome.TextEditor" #editor
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXStaticText value="hello world" frame=100,100,300,20 #line
    AXStaticText value="second line" frame=100,130,300,20 #second
    AXTextField:AXSecureTextField frame=100,300,200,24 #password
app pid=504 name="Frozen" bundle="org.example.Frozen" #frozen
  AXWindow title="Busy" frame=900,0,400,400 #frozenwin
    AXStaticText value="stuck" frame=950,50,200,20 #stuck
)"));
        // The pid must equal that of the Frozen entry in the tree above, and is the one the
        // hanging test passes to setHung.
        sim().workspace().launch(
            RunningApplication { 504, QStringLiteral("org.example.Frozen"), QStringLiteral("Frozen") });
        focus(QStringLiteral("line"));
        environment = fixture.makeEnvironment();
        environment->start();
        reader = std::make_unique<AimReader>(AimReader::Facilities { sim().accessibility(), sim().workspace(),
            sim().screens(), sim().clock(), *fixture.switches, roleRules, cache, sliders, followUp });
        regionScrolling = std::make_shared<test::RegionScrollingLog>();
        targeting = std::make_unique<AimReaderTargeting>(*reader,
            RegionAutoscroller::Facilities { sim().accessibility(), sim().workspace(), sim().screens(),
                sim().screenCapture(), sim().scheduler(), sim().clock() },
            sim().eventSystem(),
            [this](Point anchor, std::function<void(const std::vector<Rect>&)> onBlocks) {
                // One log is made for each region reading. The reading itself is handed away, so
                // the log is shared with `readings`: a test can then call `onBlocks` whenever it
                // likes and play the part of the text recognition.
                auto log = std::make_shared<test::RegionReadingLog>();
                log->anchor = anchor;
                log->onBlocks = std::move(onBlocks);
                readings.push_back(log);
                return std::make_unique<test::FakeRegionReading>(log);
            });
        regionCapture
            = std::make_unique<RegionCapture>(sim().screenCapture(), sim().clock(), sim().scheduler());
        coordinator = std::make_unique<ContextCaptureCoordinator>(*environment,
            CaptureServices { *targeting, contexts, *regionCapture,
                [this](Permission permission) { guideOpenings.push_back(permission); }, {} });
        // Started before any test injects an event, because aimAt expects the aim to be listening
        // already.
        coordinator->aim().start();
    }

    ~CaptureRoadsTest() override
    {
        // Lets the timers still pending, such as the panel's dismissal, run out while the objects
        // they belong to are alive.
        fixture.advance(10);
        // The coordinator was built on *environment, so it goes first.
        coordinator.reset();
        environment.reset();
    }

    sim::SimPlatform& sim() { return *fixture.sim; }
    // Moves the keyboard focus by pointing the system-wide attribute at an element of the tree,
    // given by its name without the #. The pointer stays where it is, so focus and aim can lie on
    // different elements.
    void focus(const QString& name)
    {
        sim().accessibility().setAttribute(QStringLiteral("systemWide"), QStringLiteral("AXFocusedUIElement"),
            AXValue::fromElement(sim().accessibility().element(name)));
    }
    // The user points at `ax` (accessibility space) and holds the aim modifier.
    void aimAt(Point ax)
    {
        // The pointer moves before the modifier goes down, so the aim begins at the right place.
        // The 0.15 s covers the arming delay. The modifier is still down on return, and a test
        // lets go of it with injectFlagsChanged(0).
        sim().eventSystem().injectMouse(InputEventType::mouseMoved, ax);
        sim().eventSystem().injectFlagsChanged(test::AimTestBed::leftOption);
        fixture.advance(0.15);
    }
    // Looks at the first item alone. An empty string means either an empty clipboard or a first
    // item without plain text.
    QString boardText() const
    {
        const auto items = fixture.sim->pasteboard().contents();
        return items.isEmpty()
            ? QString()
            : QString::fromUtf8(items.front().data.value(QStringLiteral("public.utf8-plain-text")));
    }

    // Declared first because the initialisers of `cache` and `sliders` take its scheduler, and so
    // destroyed after everything built on it.
    test::StartupFixture fixture;
    std::unique_ptr<AppEnvironment> environment;
    ParserRoleRules roleRules;
    AimCache cache { fixture.sim->scheduler() };
    SliderMemory sliders { fixture.sim->scheduler() };
    NoFollowUp followUp;
    std::unique_ptr<AimReader> reader;
    std::shared_ptr<test::RegionScrollingLog> regionScrolling;
    std::vector<std::shared_ptr<test::RegionReadingLog>> readings;
    std::unique_ptr<AimReaderTargeting> targeting;
    // `results` holds the scripted answers, while `elementRequests` and `regionRequests` record
    // what the coordinator asked for.
    FakeContextSource contexts;
    std::unique_ptr<RegionCapture> regionCapture;
    std::vector<Permission> guideOpenings;
    std::unique_ptr<ContextCaptureCoordinator> coordinator;
};

TEST_F(CaptureRoadsTest, ElementPlim)
{
    // Inside #line, whose frame runs from (100, 100) to (400, 120).
    aimAt(Point { 150, 110 });
    ASSERT_TRUE(coordinator->aim().isAiming());
    const std::optional<Rect> outlined = coordinator->aim().outlinedFrame();
    ASSERT_TRUE(outlined.has_value());
    // The outline is in screen space, so the aimed height of 110 is looked up at 900 - 110 = 790.
    EXPECT_TRUE(outlined->contains(Point { 150, 790 }));
    EXPECT_TRUE(environment->hotkeys().isRegistered(Hotkey::aim(AimKey::copy)));

    contexts.results = { builtText(QStringLiteral("hello world"), outlined) };
    coordinator->capture(Picture::without);
    // The outline goes; the modifier is still down, so the aim's keys stay its hot keys.
    EXPECT_FALSE(coordinator->aim().highlight().isVisible());
    EXPECT_TRUE(environment->hotkeys().isRegistered(Hotkey::aim(AimKey::copy)));
    EXPECT_TRUE(contexts.elementRequests.front().outlined);
    // Checked with no time passed since the capture: the clipboard write may not be put off,
    // whereas the history entry below is given a second.
    EXPECT_TRUE(boardText().contains(QStringLiteral("hello world")));
    fixture.advance(0);
    EXPECT_TRUE(coordinator->hud().isShown());
    fixture.advance(1);
    EXPECT_EQ(environment->repository().count(), 1);
}

TEST_F(CaptureRoadsTest, PlimWithPicture)
{
    aimAt(Point { 150, 110 });
    const Rect outlined = *coordinator->aim().outlinedFrame();
    contexts.results = { builtText(QStringLiteral("hello world"), outlined, outlined) };
    coordinator->capture(Picture::with);
    fixture.advance(1);
    EXPECT_TRUE(environment->twoStepPaster().plan().isArmed());
    EXPECT_TRUE(coordinator->hud().model()->hasPicture());
    // One request, so the picture of the plim is taken once and no second capture is made for the
    // panel.
    EXPECT_EQ(sim().screenCapture().requests().size(), 1u);
    EXPECT_EQ(environment->repository().count(), 1);
}

TEST_F(CaptureRoadsTest, RegionPlimOverSeveralLines)
{
    aimAt(Point { 90, 95 });
    // Fixes the first corner at the pointer. The drag that follows sets the opposite one.
    coordinator->aim().anchorRegion();
    sim().eventSystem().injectMouse(InputEventType::leftMouseDragged, Point { 420, 160 });
    ASSERT_EQ(readings.size(), 1u);
    // The scripted reading reports its blocks in screen space, at y 780 and 750, and both lie
    // inside the stretched region. Their number is what the caption shows.
    readings.back()->onBlocks({ onScreen(Rect(100, 100, 300, 20)), onScreen(Rect(100, 130, 300, 20)) });
    EXPECT_EQ(coordinator->aim().lastCaption()->title, QStringLiteral("Region \u00B7 2 elements"));
    // Letting go of the modifier must not lose the region: it stays as the held selection, which
    // the capture below then uses.
    sim().eventSystem().injectFlagsChanged(0);
    ASSERT_TRUE(coordinator->aim().heldSelection().has_value());

    ContextBuilder::Built built = builtText(QStringLiteral("hello world\nsecond line"));
    built.item.source.kind = SourceContext::Kind::region;
    contexts.results = { built };
    coordinator->capture(Picture::without);
    ASSERT_EQ(contexts.regionRequests.size(), 1u);
    // The drag from (90, 95) to (420, 160) spans 420 - 90 = 330 by 160 - 95 = 65 points, and on
    // screen its lower edge is at 900 - 160 = 740.
    EXPECT_EQ(contexts.regionRequests[0].rect, onScreen(Rect(90, 95, 330, 65)));
    EXPECT_TRUE(boardText().contains(QStringLiteral("second line")));
}

TEST_F(CaptureRoadsTest, PlimAndPaste)
{
    aimAt(Point { 150, 110 });
    contexts.results = { builtText(QStringLiteral("hello world"), coordinator->aim().outlinedFrame()) };
    // Cleared after aiming, so that the count below covers the capture and its paste alone.
    sim().eventSystem().clearPostedEvents();
    coordinator->captureAndPaste();
    fixture.advance(1);
    int pastes = 0;
    for (const auto& posted : sim().eventSystem().postedEvents()) {
        // Counts key presses and leaves out releases, so one complete paste keystroke adds one. A
        // second paste would make the sum 2 and fail the test.
        pastes += posted.event.type == InputEventType::keyDown && posted.event.keyCode == 9 ? 1 : 0;
    }
    EXPECT_EQ(pastes, 1);
}

// With a password field focused, the paste key still makes the plim but pastes nothing: the
// field would take the plim as the password.
TEST_F(CaptureRoadsTest, PlimAndPasteIntoAFocusedPasswordFieldOnlyPlims)
{
    // The focus is on the password field while the pointer aims at the text line. The plim can
    // therefore be made, and the paste alone is held back.
    focus(QStringLiteral("password"));
    aimAt(Point { 150, 110 });
    contexts.results = { builtText(QStringLiteral("hello world"), coordinator->aim().outlinedFrame()) };
    sim().eventSystem().clearPostedEvents();
    coordinator->captureAndPaste();
    fixture.advance(1);
    for (const auto& posted : sim().eventSystem().postedEvents()) {
        EXPECT_FALSE(posted.event.type == InputEventType::keyDown && posted.event.keyCode == 9)
            << "the paste key was posted";
    }
    EXPECT_TRUE(boardText().contains(QStringLiteral("hello world")));
    EXPECT_EQ(fixture.announcer.messages(),
        (std::vector { QStringLiteral("Plim doesn't paste into password fields. The plim is on the clipboard.") }));
}

TEST_F(CaptureRoadsTest, PasswordFieldIsNeitherReadNorCopied)
{
    // Gives the field a value that a read would find. The call log at the end then shows whether
    // it was asked for.
    sim().accessibility().setAttribute(QStringLiteral("password"), QStringLiteral("AXValue"),
        AXValue::fromString(QStringLiteral("hunter2")));
    focus(QStringLiteral("password"));
    // Inside the password field, which covers y 300 to 324.
    aimAt(Point { 150, 310 });
    EXPECT_EQ(coordinator->aim().lastCaption(),
        (AimCaption { QStringLiteral("Secure field"), QStringLiteral("never read"), {} }));
    contexts.results = { ContextBuilder::BuildError::nothingReadable(QStringLiteral("Text Editor")) };
    const std::int64_t before = sim().pasteboard().changeCount();
    sim().eventSystem().clearPostedEvents();
    coordinator->capture(Picture::without);
    fixture.advance(1);
    // No event at all may go out, which also rules out asking the application to copy.
    EXPECT_TRUE(sim().eventSystem().postedEvents().empty());
    // The change count shows a write even when it leaves the same content behind, so equality
    // means that the clipboard was not touched.
    EXPECT_EQ(sim().pasteboard().changeCount(), before);
    EXPECT_EQ(environment->repository().count(), 0);
    // Checks the questions and not the answers: a value that was read and then thrown away would
    // fail here too.
    const QStringList asked = sim().accessibility().callLog().attributesAsked(QStringLiteral("password"));
    EXPECT_FALSE(asked.contains(QStringLiteral("AXValue")));
    EXPECT_FALSE(asked.contains(QStringLiteral("AXSelectedText")));
}

TEST_F(CaptureRoadsTest, HangingApplicationSaysContentUnavailableAndStaysResponsive)
{
    sim().accessibility().setHung(504, true);
    // Simulated time, so the limit below doesn't depend on the speed of the machine running the
    // test.
    const double before = sim().clock().uptime();
    aimAt(Point { 1000, 60 });
    EXPECT_EQ(
        coordinator->aim().lastCaption()->title, QStringLiteral("Accessibility content unavailable here"));
    EXPECT_FALSE(coordinator->aim().outlinedFrame().has_value());
    // Aiming took the arming delay and the read's short time-out, nothing more.
    EXPECT_LE(sim().clock().uptime() - before, 0.15 + 0.5);
    // The aim must still end when the modifier is released, even though its read failed.
    sim().eventSystem().injectFlagsChanged(0);
    EXPECT_FALSE(coordinator->aim().isAiming());
}

} // namespace
} // namespace plim
