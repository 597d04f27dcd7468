/*
 * Covers the captures that involve a picture, and the paste and comment keys, on the same
 * simulated bed. It starts with the early shot, a grab begun for one rectangle and reused if the
 * final one overlaps it enough, then follows pictures to the clipboard, including what is copied
 * when permission, grab or screens are lacking. The paste tests look at the key events posted
 * after a capture, and the comment tests at the picks handed over. Pictures, pastes and history
 * rows arrive in later turns, so bed.advance has to come before those checks.
 */
#include "app/support/CaptureTestSupport.h"

#include "app/control/ContextHUDController.h"
#include "app/control/ContextHUDModel.h"
#include "app/foundation/AppSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace plim {
namespace {

using test::builtPicture;
using test::builtText;
using test::CaptureTestBed;
using Picture = ContextCaptureCoordinator::Picture;

// finalRect is the rectangle wanted in the end; it is held against an early shot of 100 by 100 at
// the origin.
struct ReuseCase {
    std::string name;
    Rect finalRect;
    bool reused;
};

class EarlyShotReuseTest : public testing::TestWithParam<ReuseCase> { };

// The shared area divided by the area of the union decides. Shifted by 10 that is 9000 / 11000,
// about 0.82; by 11 it is 8900 / 11100, about 0.802, still enough; by 12 it is 8800 / 11200, about
// 0.786, and the shot is not reused.
TEST_P(EarlyShotReuseTest, EightyPercentOfTheUnion)
{
    EXPECT_EQ(EarlyShot::covers(Rect(0, 0, 100, 100), GetParam().finalRect), GetParam().reused);
}

INSTANTIATE_TEST_SUITE_P(Table, EarlyShotReuseTest,
    testing::Values(ReuseCase { "Same", Rect(0, 0, 100, 100), true },
        ReuseCase { "ShiftedTen", Rect(10, 0, 100, 100), true },
        ReuseCase { "ShiftedEleven", Rect(11, 0, 100, 100), true },
        ReuseCase { "ShiftedTwelve", Rect(12, 0, 100, 100), false },
        ReuseCase { "Touching", Rect(100, 0, 100, 100), false },
        ReuseCase { "Apart", Rect(300, 300, 100, 100), false }),
    [](const testing::TestParamInfo<ReuseCase>& info) { return info.param.name; });

// Covers both orders: asking before the grab arrives keeps the callback waiting until deliver, and
// asking after a failed delivery is answered at once with none. Both shots append to the same
// list, so its size shows how many callbacks have run.
TEST(EarlyShotTest, ReuseWaitsForTheGrabAndAFailedGrabGivesNone)
{
    EarlyShot shot(Rect(0, 0, 100, 100));
    std::vector<std::optional<QByteArray>> answers;
    shot.reuse(Rect(0, 0, 100, 100), [&](std::optional<EarlyShot::Grab> grab) {
        // Wrapping the bytes in std::optional gives both branches a common type, as std::nullopt
        // has none of its own to offer.
        answers.push_back(grab ? std::optional(grab->png) : std::nullopt);
    });
    EXPECT_TRUE(answers.empty());
    shot.deliver(EarlyShot::Grab { QByteArray("png"), 1.0 });
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], QByteArray("png"));

    EarlyShot failed(Rect(0, 0, 100, 100));
    failed.deliver(std::nullopt);
    failed.reuse(Rect(0, 0, 100, 100), [&](std::optional<EarlyShot::Grab> grab) {
        answers.push_back(grab ? std::optional(grab->png) : std::nullopt);
    });
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], std::nullopt);
}

TEST(CapturePictureTest, PictureKeyOnAnElementArmsTextAndPictureAndShowsThePanel)
{
    CaptureTestBed bed;
    // The frames equal that of the element aimed at, so the early shot of that element fits the
    // final picture completely.
    ContextBuilder::Built built
        = builtText(QStringLiteral("hello"), Rect(100, 500, 300, 40), Rect(100, 500, 300, 40));
    // Marks the screenshot as a field of the block; the checks below look for its line and for a
    // path under /media/.
    built.item.includedFields.insert(SourceField::screenshot);
    bed.contexts.results = { built };
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->capture(Picture::with);
    bed.advance(1);
    EXPECT_TRUE(bed.environment->twoStepPaster().plan().isArmed());
    EXPECT_TRUE(bed.boardText().startsWith(QStringLiteral("[Context]")));
    EXPECT_TRUE(bed.boardText().contains(QStringLiteral("Screenshot: ")));
    EXPECT_TRUE(bed.boardText().contains(QStringLiteral("/media/")));
    EXPECT_TRUE(bed.logged(QStringLiteral("plim ok kind=selection image=true")));
    ASSERT_TRUE(bed.coordinator->hasHUD());
    EXPECT_TRUE(bed.coordinator->hud().model()->hasPicture());
    // The early shot covered the element, so one picture was taken.
    EXPECT_EQ(bed.fixture.sim->screenCapture().requests().size(), 1u);
}

// The picture has the description "A cat", and plain output would have room for it as text. The
// text must stay empty all the same, with the picture alone on the clipboard.
TEST(CapturePictureTest, PlainOutputWithAPictureNeverFallsBackToTheDescription)
{
    CaptureTestBed bed;
    bed.settings().setPlimOutput(PlimOutput::plain);
    // Without the two-step paste there is no text armed ahead of the picture, so the clipboard can
    // be checked in its final state.
    bed.settings().setTwoStepPaste(false);
    bed.contexts.results = { builtPicture(QStringLiteral("A cat")) };
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_TRUE(bed.boardHasPicture());
    EXPECT_EQ(bed.boardText(), QString());
}

// copiesText tells whether text must be on the clipboard in the end, and warning is the toast
// expected for each press.
struct MissingPermissionCase {
    std::string name;
    ContextBuilder::Built built;
    bool copiesText;
    QString warning;
};

class CaptureWithoutScreenRecordingTest : public testing::TestWithParam<MissingPermissionCase> { };

// Two presses tell apart what happens once from what repeats: the guide opens a single time, the
// warning comes with both.
TEST_P(CaptureWithoutScreenRecordingTest, CopiesWhatTextThereIsAndAsksOnce)
{
    CaptureTestBed bed;
    bed.fixture.sim->permissions().setScreenCaptureGranted(false);
    bed.settings().setShowContextPreview(false);
    // Turns off the confirmations only. The warnings are still expected, so they do not depend on
    // this setting.
    bed.settings().setShowToasts(false);
    bed.contexts.results = { GetParam().built };
    for (int press = 0; press < 2; ++press) {
        bed.coordinator->capture(Picture::with);
        bed.advance(0.5);
    }
    EXPECT_EQ(bed.guideOpenings, (std::vector { Permission::screenRecording }));
    EXPECT_EQ(bed.toasts(), (std::vector { GetParam().warning, GetParam().warning }));
    EXPECT_EQ(!bed.boardText().isEmpty(), GetParam().copiesText);
    EXPECT_FALSE(bed.boardHasPicture());
}

// What is left without the pixels decides the outcome: an element's text, a picture's description,
// or nothing, in which case the clipboard stays without text and picture.
INSTANTIATE_TEST_SUITE_P(Table, CaptureWithoutScreenRecordingTest,
    testing::Values(MissingPermissionCase { "TextElement",
                        builtText(QStringLiteral("hi"), Rect(1, 1, 50, 50), Rect(1, 1, 50, 50)), true,
                        QStringLiteral("Copied the text. Turn on Screen Recording to add the picture.") },
        MissingPermissionCase { "PictureWithDescription", builtPicture(QStringLiteral("A cat")), true,
            QStringLiteral(
                "Copied the image's accessible text \u2014 turn on Screen Recording to copy the pixels.") },
        MissingPermissionCase { "PictureWithoutDescription", builtPicture(std::nullopt), false,
            QStringLiteral("This image has no accessible text \u2014 turn on Screen Recording to copy it as "
                           "a picture.") }),
    [](const testing::TestParamInfo<MissingPermissionCase>& info) { return info.param.name; });

TEST(CapturePictureTest, FailedCaptureFallsBackToTheText)
{
    CaptureTestBed bed;
    bed.settings().setShowContextPreview(false);
    bed.settings().setShowToasts(false);
    // Five failures and not one, so that a further attempt after the early shot fails as well. The
    // permission is still granted here, which is why the message differs from the ones above.
    bed.fixture.sim->screenCapture().failNextCaptures(5, QStringLiteral("display asleep"));
    bed.contexts.results = { builtText(QStringLiteral("hi"), Rect(1, 1, 50, 50), Rect(1, 1, 50, 50)) };
    bed.coordinator->capture(Picture::with);
    bed.advance(1);
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral("Couldn't capture the picture \u2014 copied the text.") }));
    EXPECT_FALSE(bed.boardText().isEmpty());
    EXPECT_FALSE(bed.boardHasPicture());
}

// The unreadable region is no plim but a bare picture: no preview, no "plim ok" line and a toast
// of its own, though it still gets its row in the history.
TEST(CapturePictureTest, UnreadableRegionWithThePictureKeyIsCopiedAsAPicture)
{
    CaptureTestBed bed;
    bed.contexts.results = { ContextBuilder::BuildError::nothingReadable(std::nullopt) };
    bed.coordinator->captureRegion(
        Picture::with, std::nullopt, Rect(100, 100, 200, 100), Rect(100, 100, 200, 100));
    bed.advance(1);
    EXPECT_TRUE(bed.boardHasPicture());
    EXPECT_FALSE(bed.coordinator->hasHUD());
    EXPECT_FALSE(bed.logged(QStringLiteral("plim ok kind=region image=true")));
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral("Copied the region as a picture \u2014 paste with Ctrl+V") }));
    EXPECT_EQ(bed.environment->repository().count(), 1);
}

// With no screen there is nothing to grab, and the call ends silently: no write, no toast.
TEST(CapturePictureTest, RegionPictureWithoutScreensDoesNothing)
{
    CaptureTestBed bed;
    bed.fixture.sim->screens().setScreens({});
    const std::int64_t before = bed.pasteboard().changeCount();
    bed.coordinator->captureRectAsPicture(Rect(100, 100, 200, 100));
    bed.advance(1);
    EXPECT_EQ(bed.pasteboard().changeCount(), before);
    EXPECT_TRUE(bed.toasts().empty());
}

TEST(CapturePasteTest, PasteKeyPastesThePlimIntoTheApplicationInFront)
{
    CaptureTestBed bed;
    bed.contexts.results = { builtText(QStringLiteral("hello")) };
    // Empties the record of posted events, so the count below belongs to this capture alone.
    bed.fixture.sim->eventSystem().clearPostedEvents();
    bed.coordinator->captureAndPaste();
    bed.advance(1);
    int pastes = 0;
    for (const auto& posted : bed.events().postedEvents()) {
        // Counts key presses only, so the release of the same key is not taken for a second paste.
        if (posted.event.type == InputEventType::keyDown && posted.event.keyCode == 9) {
            ++pastes;
        }
    }
    EXPECT_EQ(pastes, 1);
}

// The read fails and the application is not asked to copy, so the plim writes nothing. The write
// that comes at 0.1 is another program's, and a paste that waited for just any change of the
// clipboard would send it.
TEST(CapturePasteTest, AnotherProgramsWriteIsNotPasted)
{
    CaptureTestBed bed;
    bed.contexts.results = { ContextBuilder::BuildError::nothingReadable(std::nullopt) };
    bed.settings().setAskAppToCopy(false);
    bed.coordinator->captureAndPaste();
    bed.fixture.sim->scheduler().main().postAfter(
        0.1, [&bed] { bed.pasteboard().setClipboardText(QStringLiteral("someone else")); });
    bed.advance(2);
    for (const auto& posted : bed.events().postedEvents()) {
        EXPECT_NE(posted.event.keyCode, 9);
    }
}

// Follows the order of the key's checks: accessibility, then screen recording, then the pick
// itself. guideOpenings keeps growing, so the second comparison lists both permissions.
TEST(CaptureCommentTest, CommentKeyChecksPermissionsThenPicksOrHandsOverTheSelection)
{
    CaptureTestBed bed;
    bed.fixture.sim->accessibility().setTrusted(false);
    bed.coordinator->comment();
    EXPECT_EQ(bed.guideOpenings, (std::vector { Permission::accessibility }));

    bed.fixture.sim->accessibility().setTrusted(true);
    bed.fixture.sim->permissions().setScreenCaptureGranted(false);
    bed.coordinator->comment();
    EXPECT_EQ(bed.guideOpenings, (std::vector { Permission::accessibility, Permission::screenRecording }));

    bed.fixture.sim->permissions().setScreenCaptureGranted(true);
    bed.coordinator->comment();
    EXPECT_TRUE(bed.coordinator->aim().isPickingComment());
    // The same key pressed again during a pick calls it off.
    bed.coordinator->comment();
    EXPECT_FALSE(bed.coordinator->aim().isPickingComment());

    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    // Picking leaves the aim interrupted until every modifier is released.
    bed.events().injectFlagsChanged(0);
    bed.aimAt(Point { 150, 520 });
    bed.coordinator->aim().anchorRegion();
    bed.events().injectFlagsChanged(0);
    // With an element held there is nothing left to pick: it is handed over at once at its own
    // point, not as outlined, and the selection is used up.
    bed.coordinator->comment();
    ASSERT_EQ(bed.comments.size(), 1u);
    EXPECT_EQ(bed.comments[0],
        CommentPick(CommentElementPick { Point { 150, 520 }, Rect(100, 500, 300, 40), false }));
    EXPECT_FALSE(bed.coordinator->aim().heldSelection().has_value());
}

TEST(CaptureCommentTest, PickedTargetGoesToCommentModeAsOutlined)
{
    CaptureTestBed bed;
    bed.targeting.addElement(Rect(100, 500, 300, 40), QStringLiteral("text"));
    // Starts outside the element, so the pick can only come from the move that follows. No click
    // or key is given; resting on the element while time advances is enough.
    bed.pointerAt(Point { 600, 600 });
    bed.coordinator->comment();
    bed.pointerAt(Point { 150, 520 });
    bed.advance(1);
    ASSERT_EQ(bed.comments.size(), 1u);
    // std::get throws if the pick is of another kind, which fails the test as well.
    const auto& pick = std::get<CommentElementPick>(bed.comments[0]);
    EXPECT_TRUE(pick.outlined);
    EXPECT_EQ(pick.frame, Rect(100, 500, 300, 40));
}

} // namespace
} // namespace plim
