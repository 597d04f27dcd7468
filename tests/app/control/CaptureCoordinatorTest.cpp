/*
 * Drives the capture coordinator through a simulated test bed: a test queues in contexts.results
 * what reading the screen will answer, places the pointer or aims, triggers a capture and then
 * looks at the clipboard, history, toasts, preview and hot keys. Time moves by bed.advance, so
 * what is checked before the first advance belongs to the key's own turn, and what is checked
 * after it is work put off to later turns. The clipboard is written in the first, while ring,
 * ripple, preview and history row come in the second. A bed is built anew for each test or table
 * row, so no state passes between them.
 */
#include "app/support/CaptureTestSupport.h"

#include "app/control/ContextHUDController.h"
#include "app/control/ContextHUDModel.h"
#include "app/control/HUDPanel.h"
#include "app/foundation/AppSettings.h"
#include "effects/AimHighlight.h"
#include "effects/SelectionRingFlash.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::builtPicture;
using test::builtText;
using test::CaptureTestBed;
using Picture = ContextCaptureCoordinator::Picture;
using BuildError = ContextBuilder::BuildError;

// Walks one plim through its stages. Capture itself reads the element, hides the outline and
// writes the clipboard; advance(0) lets the ring, the ripple, the log line and the preview follow;
// after advance(1) the history row is there and the preview's panel is visible. Moving a check
// across one of the advances changes what it proves.
TEST(CaptureCoordinatorTest, CopyKeyOnTheOutlineWritesTheContextAndFinishes)
{
    CaptureTestBed bed;
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->capture(Picture::without);

    ASSERT_EQ(bed.contexts.elementRequests.size(), 1u);
    EXPECT_EQ(bed.contexts.elementRequests[0].point, (Point { 150, 520 }));
    EXPECT_TRUE(bed.contexts.elementRequests[0].outlined);
    EXPECT_FALSE(bed.coordinator->aim().highlight().isVisible());
    // The expected text comes from the environment's own formatter with the source and selection
    // fields, so the check follows the block's layout instead of repeating it here.
    EXPECT_EQ(bed.boardText(),
        bed.environment->formatter().format(
            builtText(QStringLiteral("hello")).item.source, { SourceField::source, SourceField::selection }));
    // The key's own turn ends with the clipboard written and nothing else done, so a program
    // pasting at once is answered before the feedback is drawn.
    EXPECT_EQ(bed.environment->selectionFlash().panel(), nullptr);
    // Read before advance(0), so that the comparison after it counts the ripple of this plim
    // alone: exactly one generation more.
    const int ripples = bed.environment->halo().generation();
    EXPECT_FALSE(bed.coordinator->hasHUD());
    EXPECT_FALSE(bed.logged(QStringLiteral("plim ok kind=selection image=false")));
    bed.advance(0);
    EXPECT_NE(bed.environment->selectionFlash().panel(), nullptr);
    EXPECT_EQ(bed.environment->halo().generation(), ripples + 1);
    EXPECT_TRUE(bed.logged(QStringLiteral("plim ok kind=selection image=false")));
    // Asserted and not merely expected, because the lines that follow go through hud().
    ASSERT_TRUE(bed.coordinator->hasHUD());
    EXPECT_TRUE(bed.coordinator->hud().isShown());
    bed.advance(1);
    EXPECT_EQ(bed.environment->repository().count(), 1);
    ASSERT_NE(bed.coordinator->hud().panel(), nullptr);
    EXPECT_TRUE(bed.coordinator->hud().panel()->isVisible());
}

// The copy key's clipboard is written before the search for a media player; on the next turn the
// search is made, and a player it finds takes the plim's place on the clipboard, in the history
// and in the preview, unless something was copied in between. Without one the plim stays as it is.
TEST(CaptureCoordinatorTest, APlayerFoundAfterTheWriteTakesThePlimsPlaceUnlessCopiedOver)
{
    // board is what the clipboard must hold at the end and saved what the history row must hold.
    // They part only in the last row: "elsewhere", copied in between, stays on the clipboard, and
    // the row keeps "hello" although a player was found.
    const struct {
        const char* name;
        bool player;
        bool copiedOver;
        const char* board;
        const char* saved;
    } cases[] = {
        { "no player", false, false, "hello", "hello" },
        { "a player", true, false, "Holiday clip", "Holiday clip" },
        { "copied over", true, true, "elsewhere", "hello" },
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        CaptureTestBed bed;
        bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
        bed.contexts.results = { builtText(QStringLiteral("hello")) };
        // Stands for the late search, with nullopt when it finds no player. It keeps a reference
        // to the row, which is fine because the table outlives the bed made inside the loop.
        bed.contexts.rest = [&each]() -> std::optional<ContextBuilder::Result> {
            if (!each.player) {
                return std::nullopt;
            }
            return builtText(QStringLiteral("Holiday clip"));
        };
        bed.aimAt(Point { 150, 520 });
        bed.coordinator->capture(Picture::without);
        EXPECT_TRUE(bed.boardText().contains(QStringLiteral("hello")));
        EXPECT_EQ(bed.contexts.restsRun, 0) << "searched only once the clipboard is answered";
        EXPECT_FALSE(bed.coordinator->hasHUD());
        if (each.copiedOver) {
            // Must come before the advance: the search runs in there, and only a copy made between
            // the write and the search counts as copied over.
            bed.pasteboard().setClipboardText(QStringLiteral("elsewhere"));
        }
        bed.advance(1);
        EXPECT_EQ(bed.contexts.restsRun, 1);
        // Looks for a part of the text, since the clipboard holds a whole formatted block around
        // "hello" or "Holiday clip".
        EXPECT_TRUE(bed.boardText().contains(QString::fromLatin1(each.board)))
            << bed.boardText().toStdString();
        // One plim in the history, the one the clipboard took.
        int plims = 0;
        // Counts rows with either text, so a "hello" row left beside a new "Holiday clip" row
        // would give 2 and fail. A row for "elsewhere" matches neither word and would not disturb
        // the count.
        for (const auto& clip : bed.environment->repository().summaries(std::nullopt, 10, 0)) {
            if (clip.preview.contains(QStringLiteral("hello"))
                || clip.preview.contains(QStringLiteral("Holiday"))) {
                ++plims;
                EXPECT_TRUE(clip.preview.contains(QString::fromLatin1(each.saved)))
                    << clip.preview.toStdString();
            }
        }
        EXPECT_EQ(plims, 1);
        ASSERT_TRUE(bed.coordinator->hasHUD());
        EXPECT_TRUE(bed.coordinator->hud().isShown());
    }

    // The picture key reads everything before its picture is taken.
    CaptureTestBed bed;
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    // Would deliver a player if it were asked, so a count of 0 at the end shows that the late
    // search was not run, not that it ran and found nothing.
    bed.contexts.rest
        = [] { return std::optional<ContextBuilder::Result>(builtText(QStringLiteral("Holiday clip"))); };
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->capture(Picture::with);
    bed.advance(1);
    EXPECT_EQ(bed.contexts.restsRun, 0);
}

// The element plimmed first, and the one right above it the aim goes on to.
void addElementAndOneAbove(CaptureTestBed& bed)
{
    // Both frames span x 100 to 400; the first covers y 500 to 540 and the second 440 to 480. So
    // (150, 520) lies only in the first and (150, 460) only in the second, with 20 points free
    // between them.
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("first"));
    bed.targeting.addElement(Rect(100, 440, 300, 40), QStringLiteral("second"));
}

// The preview has to be up before the second aim, hence the two assertions in the middle; without
// them the last check would also pass if no preview had ever been shown.
TEST(CaptureCoordinatorTest, ThePreviewStepsAsideWhenTheUserAimsAgain)
{
    CaptureTestBed bed;
    addElementAndOneAbove(bed);
    bed.contexts.results = { builtText(QStringLiteral("hello"), Rect(100, 500, 300, 40)) };
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->capture(Picture::without);
    // Lets the modifier go, which ends the first aim, so that the next aimAt starts a fresh one.
    // The following test covers the case where the modifier stays down.
    bed.events().injectFlagsChanged(0);
    bed.advance(0);
    ASSERT_TRUE(bed.coordinator->hasHUD());
    ASSERT_TRUE(bed.coordinator->hud().isShown());

    // Aiming below the element just plimmed, where the preview hangs: it is gone at once, long
    // before it would go by itself.
    bed.aimAt(Point { 150, 460 });
    EXPECT_TRUE(bed.coordinator->aim().isAiming());
    EXPECT_FALSE(bed.coordinator->hud().isShown());
}

// The user plims and, with the modifier still down, goes on to the next element: the copy key
// stays a hot key the whole time (pressed again it plims again and never reaches the application
// in front), the outline comes back only once the pointer moves on, and the preview of the first
// plim then steps aside.
TEST(CaptureCoordinatorTest, WithTheModifierStillDownTheAimGoesOnAfterAPlim)
{
    CaptureTestBed bed;
    addElementAndOneAbove(bed);
    // One answer for each of the two captures, in the order they are made, with the frames of the
    // two elements added above.
    bed.contexts.results = { builtText(QStringLiteral("one"), Rect(100, 500, 300, 40)),
        builtText(QStringLiteral("two"), Rect(100, 440, 300, 40)) };
    HotkeyManager& hotkeys = bed.environment->hotkeys();
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->capture(Picture::without);
    // No flags change is injected before this, so the modifier still counts as held while the
    // feedback of the first plim runs.
    bed.advance(1);
    EXPECT_TRUE(bed.coordinator->aim().isAiming());
    EXPECT_TRUE(hotkeys.isRegistered(Hotkey::aim(AimKey::copy)));
    EXPECT_FALSE(bed.coordinator->aim().highlight().isVisible());
    ASSERT_TRUE(bed.coordinator->hud().isShown());

    // A hand's jitter brings nothing back; moving on outlines what is there.
    bed.pointerAt(Point { 151, 520 });
    bed.advance(0.1);
    EXPECT_FALSE(bed.coordinator->aim().highlight().isVisible());
    EXPECT_TRUE(bed.coordinator->hud().isShown());
    // Sixty points on and inside the second element. Now the outline returns around that element,
    // and its return is what sends the preview away.
    bed.pointerAt(Point { 150, 460 });
    bed.advance(0.1);
    EXPECT_EQ(bed.coordinator->aim().outlinedFrame(), Rect(100, 440, 300, 40));
    EXPECT_FALSE(bed.coordinator->hud().isShown());

    bed.coordinator->capture(Picture::without);
    ASSERT_EQ(bed.contexts.elementRequests.size(), 2u);
    EXPECT_EQ(bed.contexts.elementRequests[1].point, (Point { 150, 460 }));
    // The resumed aim counts as a full one: the second request carries the new point and is marked
    // as outlined, just like the first.
    EXPECT_TRUE(bed.contexts.elementRequests[1].outlined);
    EXPECT_TRUE(hotkeys.isRegistered(Hotkey::aim(AimKey::copy)));

    // Letting the modifier go ends the aim and its keys as ever.
    bed.events().injectFlagsChanged(0);
    EXPECT_FALSE(bed.coordinator->aim().isAiming());
    EXPECT_FALSE(hotkeys.isRegistered(Hotkey::aim(AimKey::copy)));
}

// A key handled late, when the pointer has already gone on to another element: the aim comes back
// from where the key went down, not from where the pointer was when the program got to the key.
TEST(CaptureCoordinatorTest, AfterAPlimTheAimGoesOnFromWhereTheKeyWentDown)
{
    CaptureTestBed bed;
    addElementAndOneAbove(bed);
    bed.contexts.results = { builtText(QStringLiteral("one"), Rect(100, 500, 300, 40)) };
    bed.aimAt(Point { 150, 520 });
    // Puts the pointer on the second element before the key is handled. The event system has its
    // own coordinate space, so the point is converted first.
    bed.events().setPointerLocation(toAccessibilitySpace(Point { 150, 460 }, 900));
    // The second argument is where the key went down. The request must carry that point, (150,
    // 520), and not the pointer's present place, (150, 460).
    bed.coordinator->capture(Picture::without, Point { 150, 520 });
    bed.advance(1);
    EXPECT_FALSE(bed.coordinator->aim().highlight().isVisible());
    ASSERT_EQ(bed.contexts.elementRequests.size(), 1u);
    EXPECT_EQ(bed.contexts.elementRequests[0].point, (Point { 150, 520 }));

    // Only one point from where the pointer already was, but about 60 from where the key went
    // down. Measured from the pointer this would be jitter, as in the test before, and nothing
    // would be outlined; the outline around the second element shows that the key's point is the
    // one compared with.
    bed.pointerAt(Point { 151, 460 });
    bed.advance(0.1);
    EXPECT_EQ(bed.coordinator->aim().outlinedFrame(), Rect(100, 440, 300, 40));
}

// The pointer is merely moved and no aim is begun, so there is no outlined element to refer to.
// The request then falls back to the pointer's place, and its outlined flag has to be false.
TEST(CaptureCoordinatorTest, WithoutOutlineTheElementIsReadAtThePointerAndNotAsOutlined)
{
    CaptureTestBed bed;
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.pointerAt(Point { 700, 700 });
    bed.coordinator->capture(Picture::with);
    ASSERT_EQ(bed.contexts.elementRequests.size(), 1u);
    EXPECT_FALSE(bed.contexts.elementRequests[0].outlined);
    EXPECT_EQ(bed.contexts.elementRequests[0].point, (Point { 700, 700 }));
}

// Anchoring before the modifier is let go turns the aimed element into a held selection, where a
// plain release would just end the aim. The capture then uses the point kept with the selection,
// wherever the pointer is, and uses the selection up.
TEST(CaptureCoordinatorTest, HeldElementIsReadAtItsOwnPoint)
{
    CaptureTestBed bed;
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->aim().anchorRegion();
    bed.events().injectFlagsChanged(0);
    ASSERT_TRUE(bed.coordinator->aim().heldSelection().has_value());
    // Far outside the element, so a request made at the pointer would show up as (900, 100).
    bed.pointerAt(Point { 900, 100 });
    bed.coordinator->capture(Picture::without);
    ASSERT_EQ(bed.contexts.elementRequests.size(), 1u);
    EXPECT_EQ(bed.contexts.elementRequests[0].point, (Point { 150, 520 }));
    EXPECT_FALSE(bed.contexts.elementRequests[0].outlined);
    EXPECT_FALSE(bed.coordinator->aim().heldSelection().has_value());
    EXPECT_FALSE(bed.coordinator->aim().highlight().isVisible());
}

// A missing permission leads to the guide and to nothing else: no toast beside it and no write.
TEST(CaptureCoordinatorTest, NotTrustedOpensTheGuideAndWritesNothing)
{
    CaptureTestBed bed;
    bed.contexts.results = { BuildError::notTrusted() };
    // The change count is compared instead of the text, because it would also reveal a write that
    // left the same text behind.
    const std::int64_t before = bed.pasteboard().changeCount();
    bed.coordinator->capture(Picture::without);
    EXPECT_EQ(bed.guideOpenings, (std::vector { Permission::accessibility }));
    EXPECT_EQ(bed.pasteboard().changeCount(), before);
    EXPECT_TRUE(bed.toasts().empty());
}

// The clipboard must equal "hello" exactly, with no block around it. That is already so in the
// key's own turn, while the history row needs the advance.
TEST(CaptureCoordinatorTest, PlainOutputPutsPlainTextOnTheClipboardAndTheBlockInTheHistory)
{
    CaptureTestBed bed;
    bed.settings().setPlimOutput(PlimOutput::plain);
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.coordinator->capture(Picture::without);
    EXPECT_EQ(bed.boardText(), QStringLiteral("hello"));
    bed.advance(1);
    ASSERT_EQ(bed.environment->repository().count(), 1);
}

// The read itself succeeds and only its text is empty, so this is not the path of a BuildError.
// The clipboard keeps what it had, and the toast comes at once, without an advance.
TEST(CaptureCoordinatorTest, NothingToCopyAsPlainText)
{
    CaptureTestBed bed;
    bed.settings().setPlimOutput(PlimOutput::plain);
    bed.contexts.results = { builtText(QString()) };
    const std::int64_t before = bed.pasteboard().changeCount();
    bed.coordinator->capture(Picture::without);
    EXPECT_EQ(bed.pasteboard().changeCount(), before);
    EXPECT_EQ(bed.toasts(), (std::vector { QStringLiteral("Nothing to copy as plain text here.") }));
}

// With the preview off the confirmation comes as a toast, so both messages can be compared in
// order: first that the plim worked, then why it has no picture.
TEST(CaptureCoordinatorTest, PictureKeyOnASelectionCopiesTheTextAndSaysWhy)
{
    CaptureTestBed bed;
    bed.settings().setShowContextPreview(false);
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.coordinator->capture(Picture::with);
    EXPECT_FALSE(bed.boardText().isEmpty());
    bed.advance(0);
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral("Plimmed \u2014 paste with Ctrl+V"),
            QStringLiteral("Copied the selection \u2014 select nothing and point at an element to include a "
                           "screenshot.") }));
}

// The region could not be read and no picture was asked for, so the toast names the key that would
// copy one. It appears in the same turn, without an advance.
TEST(CaptureCoordinatorTest, UnreadableRegionWithoutPictureKeyExplains)
{
    CaptureTestBed bed;
    bed.contexts.results = { BuildError::nothingReadable(std::nullopt) };
    bed.coordinator->captureRegion(
        Picture::without, std::nullopt, Rect(10, 10, 100, 100), Rect(10, 10, 100, 100));
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral(
            "Nothing readable in this region \u2014 press S instead to copy it as a picture.") }));
}

// One frame handed back by the read, and whether a ring is expected around it.
struct RingCase {
    std::string name;
    Rect frame;
    bool flashes;
};

class CaptureRingFlashTest : public testing::TestWithParam<RingCase> { };

// Both sides have to be more than 2: 2 by 50 and 50 by 2 give no ring, 2.5 by 2.5 does. The flash
// has no panel until it is first drawn, so a null panel after advance(0) means that none was.
TEST_P(CaptureRingFlashTest, FlashesOnlyAroundFramesWiderAndHigherThanTwoPoints)
{
    CaptureTestBed bed;
    bed.contexts.results = { builtText(QStringLiteral("x"), GetParam().frame) };
    bed.coordinator->capture(Picture::without);
    bed.advance(0);
    EXPECT_EQ(bed.environment->selectionFlash().panel() != nullptr, GetParam().flashes);
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// made of ASCII letters and digits only.
INSTANTIATE_TEST_SUITE_P(Table, CaptureRingFlashTest,
    testing::Values(RingCase { "TwoPointsWide", Rect(10, 10, 2, 50), false },
        RingCase { "TwoPointsHigh", Rect(10, 10, 50, 2), false },
        RingCase { "TwoAndAHalf", Rect(10, 10, 2.5, 2.5), true }),
    [](const testing::TestParamInfo<RingCase>& info) { return info.param.name; });

// The two settings, and what must come of them: whether the preview is up, and the exact toasts in
// order, where an empty list means none at all.
struct FeedbackCase {
    std::string name;
    bool preview;
    bool toasts;
    bool panelShown;
    std::vector<QString> toastTexts;
};

class CaptureFeedbackTest : public testing::TestWithParam<FeedbackCase> { };

TEST_P(CaptureFeedbackTest, PreviewOrToast)
{
    CaptureTestBed bed;
    bed.settings().setShowContextPreview(GetParam().preview);
    bed.settings().setShowToasts(GetParam().toasts);
    bed.contexts.results = { builtText(QStringLiteral("x")) };
    bed.coordinator->capture(Picture::without);
    bed.advance(0);
    // hasHUD is asked first so that hud() is not reached when no preview was ever made.
    EXPECT_EQ(bed.coordinator->hasHUD() && bed.coordinator->hud().isShown(), GetParam().panelShown);
    EXPECT_EQ(bed.toasts(), GetParam().toastTexts);
}

// With both settings on the preview takes the place of the toast; the toast speaks only when the
// preview is off.
INSTANTIATE_TEST_SUITE_P(Table, CaptureFeedbackTest,
    testing::Values(FeedbackCase { "BothOnShowsOnlyThePanel", true, true, true, {} },
        FeedbackCase {
            "ToastWithoutPanel", false, true, false, { QStringLiteral("Plimmed \u2014 paste with Ctrl+V") } },
        FeedbackCase { "NeitherShowsNothing", false, false, false, {} }),
    [](const testing::TestParamInfo<FeedbackCase>& info) { return info.param.name; });

// The empty map takes the place of the settings a bed starts with by default, under which the
// other tests find a row in the history. The clipboard is still written, so only the recording
// depends on the setting.
TEST(CaptureCoordinatorTest, NothingGoesToTheHistoryUnlessItRecords)
{
    CaptureTestBed bed(std::map<QString, DefaultsValue> {});
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_FALSE(bed.boardText().isEmpty());
    EXPECT_EQ(bed.environment->repository().count(), 0);
}

// Armed with an old text and picture first, and asserted to be so, since otherwise the last check
// could pass without the capture doing anything. The pending paste ends in the key's own turn.
TEST(CaptureCoordinatorTest, TextPlimEndsAPendingTwoStepPaste)
{
    CaptureTestBed bed;
    bed.environment->twoStepPaster().arm(QStringLiteral("old"), test::pngBytes());
    ASSERT_TRUE(bed.environment->twoStepPaster().plan().isArmed());
    bed.contexts.results = { builtText(QStringLiteral("new")) };
    bed.coordinator->capture(Picture::without);
    EXPECT_FALSE(bed.environment->twoStepPaster().plan().isActive());
}

// The copy key is registered in one of two forms: for the aim while the modifier is down, and for
// the selection once an anchored element is held. Letting go swaps one for the other.
TEST(CaptureCoordinatorTest, AimCallbacksDriveTheHotKeys)
{
    CaptureTestBed bed;
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    bed.aimAt(Point { 150, 520 });
    EXPECT_TRUE(bed.environment->hotkeys().isRegistered(Hotkey::aim(AimKey::copy)));
    bed.coordinator->aim().anchorRegion();
    bed.events().injectFlagsChanged(0);
    EXPECT_FALSE(bed.environment->hotkeys().isRegistered(Hotkey::aim(AimKey::copy)));
    EXPECT_TRUE(bed.environment->hotkeys().isRegistered(Hotkey::selection(AimKey::copy)));
}

} // namespace
} // namespace plim
