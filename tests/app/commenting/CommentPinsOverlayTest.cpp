/*
 * Tests the numbered pins that float over commented elements, from the first probe to the click
 * that opens a comment. The overlay receives comments and elements, then on each tick of the
 * simulated scheduler probes the elements and moves, hides or drops their pins and outlines.
 * Nothing happens between ticks unless a test advances the time, so each test changes the
 * simulated desktop, ticks, and reads the result. Frames of the desktop have y down and comment
 * frames have y up, with the screen height converting between them. The tooltip's text and
 * placement and the badge's font size are checked separately at the end.
 */
#include "app/commenting/CommentPinsOverlay.h"
#include "capture/scrolling/PinProbe.h"
#include "model/CoordinateSpace.h"
#include "platform/sim/SimPlatform.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    constexpr ProcessId editorPID = 100;
    constexpr ProcessId otherPID = 200;
    // Needed for every conversion between the two coordinate spaces: a button at y 100 and 24 high
    // has its bottom edge at 900 − 100 − 24 = 776 in screen space.
    constexpr double screenHeight = 900;

    // An editor window with a button inside a scroll area; the button is what gets commented.
    const QString desktop = QStringLiteral(R"(
app pid=100 name="Editor" #editor
  AXWindow title="Notes" frame=0,0,600,500 AXMinimized=false #notes
    AXScrollArea frame=0,50,600,450 #scroll
      AXButton title="Save" frame=100,100,80,24 #save
      AXButton title="Open" frame=100,200,80,24 #open
      AXButton title="Print" frame=100,300,80,24 #print
)");

    // Keeps a simulated desktop, an accessibility tree and a matching window list together with
    // the overlay. The tree and the window list are set separately, and a test that changes one
    // has to keep the other in mind, since the overlay uses both.
    class CommentPinsOverlayTest : public ::testing::Test {
    protected:
        CommentPinsOverlayTest()
        {
            platform.screens().setScreens({ Screen { Rect { 0, 0, 1440, screenHeight }, Rect { 0, 0, 1440, 875 }, 1, 1 } });
            platform.accessibility().load(desktop);
            setEditorWindow();
            overlay.onOpen = [this](const QString& id) { opened.push_back(id); };
        }

        // Windows are listed from front to back, so those passed in lie over the editor's window,
        // which is appended last. Bounds use the same y down coordinates as the desktop's frames.
        // Calling it without arguments restores the uncovered editor.
        void setEditorWindow(std::vector<WindowInfo> above = {})
        {
            WindowInfo window;
            window.windowNumber = 1;
            window.ownerPID = editorPID;
            window.bounds = Rect { 0, 0, 600, 500 };
            above.push_back(window);
            platform.screens().setWindows(above);
        }

        // The aimed element as the hit test of the simulated desktop finds it.
        std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> aimedElement(
            std::optional<ProcessId> pid, Point screenPoint)
        {
            // Counted before anything can fail, so lookups that find nothing are included in the
            // numbers the tests compare.
            ++aims;
            sim::SimAccessibility& ax = platform.accessibility();
            const Point at = toAccessibilitySpace(screenPoint, screenHeight);
            const AXResult<AXUIElement> hit
                = ax.copyElementAtPosition(pid ? ax.createApplication(*pid) : ax.createSystemWide(), float(at.x), float(at.y));
            if (!hit.ok()) {
                return std::nullopt;
            }
            const auto state = PinProbe::state(ax, hit.value(), 0.15f, [](ProcessId) { return true; });
            // An element without a readable frame is treated as a miss, because the peek could not
            // say where it lies.
            if (!state || !state->frame) {
                return std::nullopt;
            }
            AccessibilityTarget::Peek peek;
            peek.frame = toScreenSpace(*state->frame, screenHeight);
            peek.role = QStringLiteral("button");
            if (const AXResult<AXValue> title = ax.copyAttributeValue(hit.value(), QStringLiteral("AXTitle")); title.ok()) {
                peek.label = title.value().asString();
            }
            return std::pair(hit.value(), peek);
        }

        static Comment comment(int number, const QString& label, Rect axFrame, bool done = false)
        {
            Comment made;
            // The number appears twice, the second time filled up to four digits, so comment 1
            // gets the id 1700000000001-0001 and different numbers give different ids.
            made.id = QStringLiteral("170000000000%1-%2").arg(number).arg(number, 4, 10, QLatin1Char('0'));
            made.number = number;
            made.text = QStringLiteral("Comment on ") + label;
            made.target.app = QStringLiteral("Editor");
            made.target.role = QStringLiteral("AXButton");
            made.target.label = label;
            // Stored the way a saved comment holds it, in screen space with y up; callers pass the
            // frame as it is written in the desktop text.
            made.target.frame = toScreenSpace(axFrame, screenHeight);
            made.status = done ? CommentStatus::done : CommentStatus::open;
            return made;
        }

        // Saves a comment on the named element and hands its element over, as comment mode does.
        Comment pinOn(const QString& name, const QString& label, Rect axFrame, int number = 1)
        {
            comments.push_back(comment(number, label, axFrame));
            overlay.setComments(comments);
            overlay.track(comments.back().id, platform.accessibility().element(name),
                PinProbe::anchor(axFrame, axFrame));
            return comments.back();
        }

        void move(const QString& name, Point axOrigin)
        {
            // Only the position changes; the size stays, and the overlay learns of the move at its
            // next probe.
            platform.accessibility().setAttribute(name, QStringLiteral("AXPosition"), AXValue::fromPoint(axOrigin));
        }

        // Where the pin window's top-left corner sits (top-left of the screen, y down).
        std::optional<QPoint> pinAt(const QString& id)
        {
            PinPanel* panel = overlay.panel(id);
            if (!panel || !panel->isVisible()) {
                return std::nullopt;
            }
            return panel->pos();
        }

        // Advances the simulated time and runs the work that falls due, by one tick of the overlay
        // unless a longer time is given.
        void tick(double seconds = CommentPinsOverlay::tick) { platform.scheduler().advance(seconds); }

        sim::SimPlatform platform;
        int aims = 0;
        QList<Comment> comments;
        std::vector<QString> opened;
        // Declared last because it is built from the platform's services and calls back into this
        // fixture. The hit test above takes the place of the real one.
        CommentPinsOverlay overlay { CommentPinsOverlay::Services {
            platform.accessibility(), platform.screens(), platform.workspace(), platform.scheduler(), platform.clock(),
            platform.log(), [this](std::optional<ProcessId> pid, Point point) { return aimedElement(pid, point); } } };
    };

    TEST_F(CommentPinsOverlayTest, PinShowsOnlyAfterTheFirstProbeAndFollowsItsElement)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        EXPECT_EQ(overlay.panel(made.id), nullptr) << "no pin before a probe found the element";

        tick();
        // The pin's point lies 10 in from the target's top-left corner; the 24-point pin centres on it.
        EXPECT_EQ(pinAt(made.id), QPoint(98, 98));
        ASSERT_TRUE(overlay.entries().at(made.id).shownRect);
        EXPECT_EQ(*overlay.entries().at(made.id).shownRect, toScreenSpace(Rect { 100, 100, 80, 24 }, screenHeight));
        EXPECT_TRUE(overlay.outlines().isVisible());
        EXPECT_EQ(overlay.outlines().lastOpen(),
            std::vector<Rect> { toScreenSpace(Rect { 100, 100, 80, 24 }, screenHeight) });

        move(QStringLiteral("save"), Point { 300, 150 });
        tick();
        // The same offset as before, 300 + 10 − 12 and 150 + 10 − 12, so the pin keeps its place
        // relative to the button.
        EXPECT_EQ(pinAt(made.id), QPoint(298, 148));
        EXPECT_EQ(overlay.outlines().lastOpen(),
            std::vector<Rect> { toScreenSpace(Rect { 300, 150, 80, 24 }, screenHeight) });

        // Scrolled above the scroll area: hidden, element kept.
        move(QStringLiteral("save"), Point { 300, 10 });
        tick();
        EXPECT_EQ(pinAt(made.id), std::nullopt);
        EXPECT_EQ(overlay.entries().at(made.id).verdict, PinVerdict::hidden(PinHiddenReason::clipped));
        EXPECT_TRUE(overlay.entries().at(made.id).element);
        EXPECT_FALSE(overlay.outlines().isVisible());

        // Because the element was kept while clipped, one tick is enough to bring the pin back,
        // with no new search.
        move(QStringLiteral("save"), Point { 300, 150 });
        tick();
        EXPECT_EQ(pinAt(made.id), QPoint(298, 148));
    }

    TEST_F(CommentPinsOverlayTest, OtherWindowsCoverAndOtherWorkspacesHide)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        tick();
        ASSERT_TRUE(pinAt(made.id));

        WindowInfo cover;
        cover.windowNumber = 2;
        cover.ownerPID = otherPID;
        // Spans 50 to 250 both ways and so hides the whole button, which ends at 180 across and
        // 124 down.
        cover.bounds = Rect { 50, 50, 200, 200 };
        setEditorWindow({ cover });
        tick();
        EXPECT_EQ(overlay.entries().at(made.id).verdict, PinVerdict::hidden(PinHiddenReason::covered));
        EXPECT_EQ(pinAt(made.id), std::nullopt);

        setEditorWindow();
        tick();
        EXPECT_EQ(pinAt(made.id), QPoint(98, 98));

        // The editor's windows leave the on-screen list (another workspace): no element read needed.
        WindowInfo elsewhere = cover;
        // Moved away from the editor so that being covered cannot be the reason. The list is not
        // empty; it just has no window of the editor's process.
        elsewhere.bounds = Rect { 900, 600, 10, 10 };
        platform.screens().setWindows({ elsewhere });
        // Emptied right before the tick, so the count of zero below speaks of this tick alone.
        platform.accessibility().callLog().clear();
        tick();
        EXPECT_EQ(overlay.entries().at(made.id).verdict, PinVerdict::hidden(PinHiddenReason::otherSpace));
        EXPECT_EQ(pinAt(made.id), std::nullopt);
        EXPECT_EQ(platform.accessibility().callLog().readCount(QStringLiteral("save"), QStringLiteral("AXPosition")), 0u)
            << "the window list alone settles it";
    }

    TEST_F(CommentPinsOverlayTest, GoneElementIsDroppedAndFoundAgainByRoleAndLabel)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        tick();
        ASSERT_TRUE(pinAt(made.id));

        platform.accessibility().remove(QStringLiteral("save"));
        // Taken as a base because setting the comments may already have caused a lookup before the
        // element was handed over.
        const int before = aims;
        tick();
        EXPECT_EQ(pinAt(made.id), std::nullopt);
        EXPECT_FALSE(overlay.entries().at(made.id).element) << "a gone element is dropped";
        EXPECT_EQ(overlay.entries().at(made.id).verdict, PinVerdict::hidden(PinHiddenReason::gone));

        // Looked for again at most once every 2 s, and nothing with its label is there.
        tick(1.0);
        EXPECT_LE(aims - before, 2);
        tick(2.0);
        EXPECT_EQ(pinAt(made.id), std::nullopt);

        // Something else under the target's centre is not taken for it.
        platform.accessibility().graft(QStringLiteral("scroll"), QStringLiteral("AXButton title=\"Quit\" frame=100,100,80,24 #quit"));
        // Longer than the 2 s pause between searches, so at least one search falls within it
        // whatever the moment of the last one.
        tick(2.25);
        EXPECT_FALSE(overlay.entries().at(made.id).element);

        // Taken away first, so the hit test at the old place can only reach the new button.
        platform.accessibility().remove(QStringLiteral("quit"));
        platform.accessibility().graft(QStringLiteral("scroll"), QStringLiteral("AXButton title=\"Save\" frame=100,100,80,24 #again"));
        tick(2.25);
        ASSERT_TRUE(overlay.entries().at(made.id).element);
        EXPECT_FLOAT_EQ(float(overlay.entries().at(made.id).element->messagingTimeout()),
            CommentPinsOverlay::messagingTimeout)
            << "a hung application holds the main thread no longer than a probe";
        tick();
        EXPECT_EQ(pinAt(made.id), QPoint(98, 98));
    }

    TEST_F(CommentPinsOverlayTest, AtMostTwoLostPinsAreLookedForEachTick)
    {
        // None of these comments is handed an element, as when a saved session is opened again.
        // The overlay has to find all three by itself through the hit test: two when the comments
        // are set and the third on the next tick.
        comments = { comment(1, QStringLiteral("Save"), Rect { 100, 100, 80, 24 }),
            comment(2, QStringLiteral("Open"), Rect { 100, 200, 80, 24 }),
            comment(3, QStringLiteral("Print"), Rect { 100, 300, 80, 24 }) };
        overlay.setComments(comments);
        EXPECT_EQ(aims, 2) << "a reopened session knows no elements: two are looked for at once";
        tick();
        EXPECT_EQ(aims, 3);
        // Finding an element does not show its pin yet; the probe that follows does, so the third
        // pin needs this further tick.
        tick();
        for (const Comment& made : comments) {
            EXPECT_TRUE(pinAt(made.id)) << made.number;
        }

        // While the user aims, lost pins wait; shown pins still follow.
        platform.accessibility().remove(QStringLiteral("print"));
        overlay.isAimBusy = [] { return true; };
        // Gives the overlay time to notice the removed button before the base count is taken. The
        // second wait is again longer than the 2 s between searches, so a lookup that was not held
        // back would show up in the count.
        tick(3);
        const int whileAiming = aims;
        tick(3);
        EXPECT_EQ(aims, whileAiming);
        EXPECT_TRUE(pinAt(comments[0].id));
    }

    TEST_F(CommentPinsOverlayTest, HungApplicationKeepsThePinWhereItWas)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        tick();
        ASSERT_TRUE(pinAt(made.id));
        platform.accessibility().setHung(editorPID, true);
        // Probes fail during this time, but no answer is not the same as a gone element: the pin
        // stays at its last known place and the element is kept, so following resumes once the
        // application answers.
        tick(2);
        EXPECT_EQ(pinAt(made.id), QPoint(98, 98));
        EXPECT_TRUE(overlay.entries().at(made.id).element);
        platform.accessibility().setHung(editorPID, false);
        move(QStringLiteral("save"), Point { 300, 150 });
        tick();
        EXPECT_EQ(pinAt(made.id), QPoint(298, 148));
    }

    TEST_F(CommentPinsOverlayTest, BadgesFollowTheCommentsAndEmptyListStopsEverything)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        tick();
        PinPanel* panel = overlay.panel(made.id);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->badge().label(), QStringLiteral("Comment 1"));
        // The count of drawings so far; setting an equal list must not raise it, since comments
        // can be set again without any change to a pin.
        const int drawn = panel->badge().configureCount();
        overlay.setComments(comments);
        EXPECT_EQ(panel->badge().configureCount(), drawn) << "unchanged values do not redraw";

        comments[0].status = CommentStatus::done;
        overlay.setComments(comments);
        // Read through the pointer taken earlier: a change of status updates the existing panel
        // and does not replace it.
        EXPECT_EQ(panel->badge().label(), QStringLiteral("Comment 1, done"));
        EXPECT_EQ(panel->badge().text(), QString(QChar(0x2713)));
        EXPECT_TRUE(overlay.entries().at(made.id).element) << "the element is kept";
        // The badge changes as soon as the comments are set, while the outlines are checked after
        // a tick, when the rectangle has moved from the open list to the done one.
        tick();
        EXPECT_EQ(overlay.outlines().lastDone().size(), 1u);
        EXPECT_TRUE(overlay.outlines().lastOpen().empty());

        // Removes the panel, so the pointer above must not be used from here on. Ticking stops as
        // well, which leaves no repeated work when there is nothing to pin.
        overlay.setComments({});
        EXPECT_EQ(overlay.panel(made.id), nullptr);
        EXPECT_FALSE(overlay.isTicking());
        tick();
        EXPECT_FALSE(overlay.outlines().isVisible());
        EXPECT_FALSE(overlay.flash(made.id));
    }

    // Where nothing composites windows, a pin's window is cut to its disc (the corners would show
    // black) and a done pin's faded disc is drawn opaque and light (blended with nothing it would
    // show dark); with a compositing manager the window stays whole and the disc translucent.
    TEST_F(CommentPinsOverlayTest, APinWithoutACompositorIsCutToItsDiscAndDrawnOpaque)
    {
        for (const bool composites : { false, true }) {
            SCOPED_TRACE(composites ? "composited" : "not composited");
            platform.workspace().setCompositesWindows(composites);
            comments.clear();
            // Drops the panel of the pass before, so each pass creates its pin under the
            // compositing setting just chosen.
            overlay.setComments({});
            const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
            comments[0].status = CommentStatus::done;
            overlay.setComments(comments);
            tick();
            PinPanel* panel = overlay.panel(made.id);
            ASSERT_NE(panel, nullptr);
            ASSERT_TRUE(panel->isVisible());
            const QRegion shape = panel->mask();
            // An empty region means that no mask is set and the window keeps its full square.
            EXPECT_EQ(shape.isEmpty(), composites);
            if (!composites) {
                EXPECT_TRUE(shape.contains(QPoint(12, 12)));
                EXPECT_TRUE(shape.contains(QPoint(4, 12)));
                // These points lie about 15 from the centre at 12, 12, outside a disc of radius
                // 12, while the point at 4, 12 is only 8 away.
                for (const QPoint corner : { QPoint(1, 1), QPoint(22, 1), QPoint(1, 22), QPoint(22, 22) }) {
                    EXPECT_FALSE(shape.contains(corner)) << corner.x() << "," << corner.y();
                }
            }
            QImage drawn(PinBadgeView::size, PinBadgeView::size, QImage::Format_ARGB32);
            // Starting from full transparency, the alpha read below comes from the badge's own
            // painting. The render flags leave out the window background for the same reason, as
            // it would fill the picture.
            drawn.fill(Qt::transparent);
            panel->badge().render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
            // Inside the disc, left of the check mark.
            const QColor disc = drawn.pixelColor(6, 12);
            // Alpha has to be 255 exactly when nothing composites; with a compositor any lower
            // value will do.
            EXPECT_EQ(disc.alpha() == 255, !composites) << disc.alpha();
            if (!composites) {
                EXPECT_GT(qGray(disc.rgb()), 128) << "the done disc is dark";
            }
        }
    }

    TEST_F(CommentPinsOverlayTest, OutcomesAfterClearChangeNothing)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        // The probe is posted but has not run.
        overlay.clear();
        // Lets the waiting probe run. Its outcome belongs to a comment the overlay no longer has
        // and must not bring back an entry, a pin or an outline.
        tick();
        EXPECT_TRUE(overlay.entries().empty());
        EXPECT_EQ(overlay.panel(made.id), nullptr);
        EXPECT_FALSE(overlay.outlines().isVisible());
    }

    TEST_F(CommentPinsOverlayTest, HoverShowsTheTextAndAClickOpensTheComment)
    {
        const Comment made = pinOn(QStringLiteral("save"), QStringLiteral("Save"), Rect { 100, 100, 80, 24 });
        tick();
        PinPanel* panel = overlay.panel(made.id);
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(overlay.flash(made.id));
        EXPECT_TRUE(panel->badge().isFlashing());
        // Long enough for the flash to end, after which the badge has to be fully opaque again and
        // not stuck at a value from the middle of the animation.
        tick(1.25);
        EXPECT_FALSE(panel->badge().isFlashing());
        EXPECT_DOUBLE_EQ(panel->badge().opacity(), 1.0);

        // Sent by hand, as no real pointer moves in the test. The middle of the badge at 12, 12
        // matches 110, 110 on the screen because the pin sits at 98, 98.
        QEnterEvent enter(QPointF(12, 12), QPointF(110, 110), QPointF(110, 110));
        QCoreApplication::sendEvent(&panel->badge(), &enter);
        EXPECT_TRUE(overlay.tooltip().isVisible());
        EXPECT_EQ(overlay.tooltip().labelText(), QStringLiteral("#1  Comment on Save"));

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 12), QPointF(110, 110), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        // The press alone opens the comment, without waiting for the release. It also ends the
        // hover, so the tooltip does not stay over what opens.
        QCoreApplication::sendEvent(&panel->badge(), &press);
        EXPECT_FALSE(overlay.tooltip().isVisible());
        EXPECT_EQ(opened, std::vector<QString> { made.id });
        EXPECT_FALSE(panel->badge().isHovered());
    }

    TEST(PinTooltipTest, LongTextIsCutAndTheTooltipStaysOnTheScreen)
    {
        const QString long401(401, QLatin1Char('a'));
        const QString label = PinTooltip::labelFor(7, long401);
        // The text is limited to 400 characters with the ellipsis counted, so 399 letters remain
        // of 401; the number in front is not part of that limit.
        EXPECT_EQ(label, QStringLiteral("#7  ") + QString(399, QLatin1Char('a')) + QChar(0x2026));
        EXPECT_EQ(PinTooltip::labelFor(7, QStringLiteral("short")), QStringLiteral("#7  short"));

        const std::vector<Screen> screens { Screen { Rect { 0, 0, 1000, 800 }, Rect { 0, 0, 1000, 775 }, 1, 1 } };
        const Size size { 200, 40 };
        struct Case {
            const char* name;
            Rect pin;
            Rect placed;
        };
        // The tooltip stands 6 from the pin and is centred on its height: x is 100 + 24 + 6 = 130
        // and y is 300 + 12 − 20 = 292. Near the right edge it would end at 1130 on a screen 1000
        // wide, so it goes to the left at 900 − 6 − 200 = 694. At the top it is held under the
        // visible area's 775, giving 735, and at the bottom −18 is raised to 0.
        const Case cases[] = {
            { "right of the pin", Rect { 100, 300, 24, 24 }, Rect { 130, 292, 200, 40 } },
            { "flipped left near the right edge", Rect { 900, 300, 24, 24 }, Rect { 694, 292, 200, 40 } },
            { "pushed down from the top", Rect { 100, 760, 24, 24 }, Rect { 130, 735, 200, 40 } },
            { "pushed up from the bottom", Rect { 100, -10, 24, 24 }, Rect { 130, 0, 200, 40 } },
        };
        for (const Case& c : cases) {
            EXPECT_EQ(PinTooltip::place(size, c.pin, screens), c.placed) << c.name;
        }
    }

    TEST(PinBadgeViewTest, FontShrinksAsTheNumberGrows)
    {
        // The size goes down by 1.5 with each further character, up to the three shown here, so
        // that longer numbers still fit the disc. The check mark of a done comment is one
        // character and gets the largest size.
        EXPECT_DOUBLE_EQ(PinBadgeView::fontSize(QStringLiteral("9")), 11.5);
        EXPECT_DOUBLE_EQ(PinBadgeView::fontSize(QStringLiteral("10")), 10);
        EXPECT_DOUBLE_EQ(PinBadgeView::fontSize(QStringLiteral("100")), 8.5);
        EXPECT_DOUBLE_EQ(PinBadgeView::fontSize(QString(QChar(0x2713))), 11.5);
    }

} // namespace
} // namespace plim::test
