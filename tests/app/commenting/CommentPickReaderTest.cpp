#include "app/commenting/CommentPickReader.h"
#include "app/support/CaptureTestSupport.h"
#include "app/support/PlimSamples.h"
#include "support/OtherDesktopsWords.h"
#include "capture/scrolling/RegionCapture.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <vector>

namespace plim::test {
namespace {

    // Wires a reader to simulated services. The platform, region capture, context source and
    // formatter stand before the reader, since it is built from them and members are initialised
    // in the order of declaration.
    class CommentPickReaderTest : public ::testing::Test {
    protected:
        CommentPickReaderTest()
        {
            platform.screens().setScreens({ Screen { Rect { 0, 0, 1440, 900 }, Rect { 0, 0, 1440, 875 }, 1, 1 } });
        }

        // Wraps a text as a successful context with the four optional parts left empty; the tests
        // queue it as the answer of the fake context source.
        ContextBuilder::Built built(const QString& text)
        {
            return ContextBuilder::Built { textPlim(text), std::nullopt, std::nullopt, std::nullopt, std::nullopt };
        }

        sim::SimPlatform platform;
        RegionCapture regionCapture { platform.screenCapture(), platform.clock(), platform.scheduler() };
        FakeContextSource contexts;
        ContextFormatter formatter = plimFormatter();
        std::vector<Permission> guides;
        std::vector<QString> toasts;
        CommentPickReader reader { CommentPickReader::Services {
            contexts, regionCapture, platform.screens(), platform.clock(), platform.scheduler(), formatter,
            [this](Permission permission) { guides.push_back(permission); },
            [this](const QString& text, ToastOverlay::Style) { toasts.push_back(text); }, platform.accessibility(),
            platform.workspace(), [this](std::optional<ProcessId>, Point point) {
                aimedAt.push_back(point);
                return aimed;
            } } };
        std::vector<Point> aimedAt;
        std::optional<std::pair<AXUIElement, AccessibilityTarget::Peek>> aimed;
        // The point is the middle of the frame, 100 + 40 and 200 + 12. The last value marks the
        // pick as outlined and is passed on to the context request.
        const CommentElementPick element { Point { 140, 212 }, Rect { 100, 200, 80, 24 }, true };
    };

    TEST_F(CommentPickReaderTest, ElementPickGivesTheTargetAndAScreenshot)
    {
        contexts.results.push_back(built(QStringLiteral("Save\n  the   file")));
        auto pending = reader.read(element);
        ASSERT_TRUE(pending);
        ASSERT_EQ(contexts.elementRequests.size(), 1u);
        EXPECT_TRUE(contexts.elementRequests[0].outlined);
        EXPECT_EQ(pending->target.app, QStringLiteral("Text Editor"));
        EXPECT_EQ(pending->target.frame, element.frame);
        // The line break and the runs of spaces in the built text each shrink to one space.
        EXPECT_EQ(pending->target.excerpt, QStringLiteral("Save the file"));
        EXPECT_TRUE(pending->target.context && pending->target.context->contains(QStringLiteral("Text Editor")));
        EXPECT_FALSE(pending->target.isRegion);

        ASSERT_TRUE(pending->image);
        // The screenshot is still being made when the read returns; simulated time has to pass
        // before it is done.
        platform.scheduler().advance(1);
        ASSERT_TRUE(pending->image->isDone());
        std::optional<QByteArray> png;
        // The job has already finished, so the callback runs at once and the bytes can be checked
        // on the next line.
        pending->image->whenDone([&](const std::optional<QByteArray>& bytes) { png = bytes; });
        ASSERT_TRUE(png);
        EXPECT_TRUE(png->startsWith("\x89PNG"));
    }

    TEST_F(CommentPickReaderTest, FailuresAreToldAndGiveNothing)
    {
        contexts.results.push_back(ContextBuilder::BuildError::nothingReadable(std::nullopt));
        EXPECT_FALSE(reader.read(element));
        EXPECT_EQ(toasts, std::vector<QString> { QStringLiteral("Nothing to comment on there.") });

        // Missing trust is answered with the guide for the accessibility permission, while an
        // unreadable target only gives a toast.
        contexts.results = { ContextBuilder::BuildError::notTrusted() };
        EXPECT_FALSE(reader.read(element));
        EXPECT_EQ(guides, std::vector<Permission> { Permission::accessibility });

        // A target whose centre is on no screen cannot be photographed.
        toasts.clear();
        EXPECT_FALSE(reader.read(CommentElementPick { Point {}, Rect { 5000, 5000, 10, 10 }, false }));
        EXPECT_EQ(toasts,
            std::vector<QString> { QStringLiteral("Couldn't take a screen picture of that target. Try again.") });

        platform.permissions().setScreenCaptureGranted(false);
        EXPECT_FALSE(reader.read(element));
        // The list was emptied before the pick outside the screens, so two entries mean one toast
        // for that pick and one for the refused screen capture.
        EXPECT_EQ(toasts.size(), 2u);
        // Told in this desktop's words: no permission of another desktop's to go and check.
        for (const QString& toast : toasts) {
            EXPECT_FALSE(toast.contains(test::otherDesktopsWords())) << toast.toStdString();
        }
    }

    // An element pick gives up when its context fails, but a region is worth commenting on by
    // itself: here no context result was queued, no element is aimed at, and the target falls back
    // to fixed words for role and application.
    TEST_F(CommentPickReaderTest, RegionWithoutContextStillGivesARegionTarget)
    {
        auto pending = reader.read(CommentRegionPick { Rect { 10, 10, 200, 100 }, Rect { 0, 0, 300, 200 } });
        ASSERT_TRUE(pending);
        EXPECT_TRUE(pending->target.isRegion);
        EXPECT_EQ(pending->target.role, QStringLiteral("Region"));
        EXPECT_EQ(pending->target.app, QStringLiteral("Unknown app"));
        EXPECT_FALSE(pending->target.context);
    }

    // The element under the pick on the simulated desktop: a Save button in an editor's window.
    class CommentPickReaderElementTest : public CommentPickReaderTest {
    protected:
        CommentPickReaderElementTest()
        {
            // Frames here are in accessibility space, y down from the top of the screen. The
            // button's 676 becomes 900 − 676 − 24 = 200, which is the frame of the fixture's
            // element pick, and the window's 60 becomes 900 − 60 − 500 = 340.
            platform.accessibility().load(QStringLiteral(R"(
app pid=100 name="Editor" bundle="org.example.Editor" #editor
  AXWindow title="Notes" frame=50,60,600,500 #notes
    AXButton title="Save" frame=100,676,80,24 #save
)"));
            AccessibilityTarget::Peek peek;
            peek.frame = element.frame;
            // Deliberately worded differently from the element's own AXButton role, so the tests
            // can tell which of the two sources a role came from.
            peek.role = QStringLiteral("push button");
            peek.label = QStringLiteral("Save");
            aimed = std::pair(platform.accessibility().element(QStringLiteral("save")), peek);
        }
    };

    TEST_F(CommentPickReaderElementTest, AimedElementGivesRoleLabelWindowAndThePinAnchor)
    {
        auto pending = reader.read(element);
        ASSERT_TRUE(pending);
        EXPECT_EQ(aimedAt, std::vector<Point> { element.point });
        // The element's own role wins over the one in the peek, which would have given
        // AXPushButton.
        EXPECT_EQ(pending->target.role, QStringLiteral("AXButton"));
        EXPECT_EQ(pending->target.label, QStringLiteral("Save"));
        // No context was built: the application is named from the element's process.
        EXPECT_EQ(pending->target.app, QStringLiteral("Editor"));
        EXPECT_FALSE(pending->target.context);
        ASSERT_TRUE(pending->target.windowFrame);
        EXPECT_EQ(*pending->target.windowFrame, (Rect { 50, 340, 600, 500 }));
        ASSERT_TRUE(pending->element);
        EXPECT_EQ(platform.accessibility().nameOf(*pending->element), QStringLiteral("save"));
        // The pick's frame (screen space, y up) lies exactly on the element's (y down).
        EXPECT_EQ(pending->anchor, (PinAnchor { Size { 0, 0 }, Size { 80, 24 } }));
    }

    TEST_F(CommentPickReaderElementTest, RoleComesFromThePeekWhenTheElementCannotTellIt)
    {
        // Only the role fails to read. The peek's "push button" then takes its place, with the
        // words capitalised, joined and prefixed with AX.
        platform.accessibility().setAttribute(
            QStringLiteral("save"), QStringLiteral("AXRole"), AXValue::fromError(AXError::noValue));
        auto pending = reader.read(element);
        ASSERT_TRUE(pending);
        EXPECT_EQ(pending->target.role, QStringLiteral("AXPushButton"));
    }

    TEST_F(CommentPickReaderElementTest, HungApplicationStillGivesTheCommentWithoutHoldingTheEditor)
    {
        platform.accessibility().setHung(100, true);
        const double before = platform.clock().uptime();
        auto pending = reader.read(element);
        ASSERT_TRUE(pending);
        // Allows for three reads that time out, 3 × 0.15 = 0.45 s; a fourth would take it to 0.6 s
        // and fail. The time is that of the simulated clock.
        EXPECT_LE(platform.clock().uptime() - before, 0.5) << "each read gives up after 0.15 s";
        EXPECT_EQ(pending->target.label, QStringLiteral("Save"));
        EXPECT_EQ(pending->target.role, QStringLiteral("AXPushButton"));
        // Window frame and anchor need answers from the application and stay empty, whereas label
        // and role come from the peek that was taken before.
        EXPECT_FALSE(pending->target.windowFrame);
        EXPECT_TRUE(pending->element) << "the pin still follows the element once it answers";
        EXPECT_FALSE(pending->anchor);
        EXPECT_TRUE(pending->image);
    }

    TEST_F(CommentPickReaderElementTest, RegionIsPinnedToTheWindowFoundAtItsCentreOrCorners)
    {
        // Without an aimed button, what the region is pinned to has to be the window.
        aimed.reset();
        // Centre over the window (screen y 400 is accessibility y 500).
        auto inside = reader.read(CommentRegionPick { Rect { 100, 350, 100, 100 }, Rect {} });
        ASSERT_TRUE(inside && inside->element);
        EXPECT_EQ(platform.accessibility().nameOf(*inside->element), QStringLiteral("notes"));
        EXPECT_EQ(inside->target.role, QStringLiteral("Region"));
        EXPECT_EQ(inside->target.app, QStringLiteral("Editor"));
        // The offset is measured from the window's top-left corner with y down. The region's top
        // is at 900 − 350 − 100 = 450, so the offset is 100 − 50 = 50 across and 450 − 60 = 390
        // down.
        EXPECT_EQ(inside->anchor, (PinAnchor { Size { 50, 390 }, Size { 100, 100 } }));

        // Only the top-left corner is over the window.
        auto corner = reader.read(CommentRegionPick { Rect { 640, 700, 400, 100 }, Rect {} });
        ASSERT_TRUE(corner && corner->element);
        EXPECT_EQ(platform.accessibility().nameOf(*corner->element), QStringLiteral("notes"));

        // Nothing under it: saved without a pin.
        auto nowhere = reader.read(CommentRegionPick { Rect { 1000, 100, 50, 50 }, Rect {} });
        ASSERT_TRUE(nowhere);
        EXPECT_FALSE(nowhere->element);
        EXPECT_FALSE(nowhere->anchor);
    }

    TEST(CommentExcerptTest, WhiteSpaceCollapsesAndLongTextIsCut)
    {
        // A run of white space becomes one space even at the ends, so the result is collapsed but
        // not trimmed. Text made of nothing else gives no excerpt rather than an empty one.
        const std::vector<std::pair<QString, std::optional<QString>>> cases = {
            { QStringLiteral(" a \n\t b "), QStringLiteral(" a b ") },
            { QStringLiteral(" \n "), std::nullopt },
            // White space beyond ASCII: no-break, ideographic and line separators, NEL.
            { QStringLiteral("a\u00A0\u00A0b"), QStringLiteral("a b") },
            { QStringLiteral("Total\u3000\u2028 12"), QStringLiteral("Total 12") },
            { QStringLiteral("one\u0085two\u2029three"), QStringLiteral("one two three") },
            { QStringLiteral("\u2003"), std::nullopt },
        };
        for (const auto& [text, expected] : cases) {
            EXPECT_EQ(CommentPickReader::excerpt(text), expected) << text.toStdString();
        }
        const auto cut = CommentPickReader::excerpt(QString(250, u'x'));
        ASSERT_TRUE(cut);
        // The limit of 200 includes the ellipsis, so 199 of the 250 letters remain.
        EXPECT_EQ(cut->size(), 200);
        EXPECT_TRUE(cut->endsWith(QChar(0x2026)));
    }

} // namespace
} // namespace plim::test
