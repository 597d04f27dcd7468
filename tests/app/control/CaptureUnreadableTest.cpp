/*
 * Runs captures whose context cannot be built and checks the way out that is taken: asking the
 * focused application to copy, copying the element as a picture, or telling the user what to do.
 * The base fixture scripts the build error and the keyboard focus. A test starts the capture,
 * moves the simulated clock on, plays the application's answer on the clipboard where one is
 * wanted, and then looks at the clipboard, the toasts and the panel. Two derived fixtures reuse
 * this for copies that hold nothing usable and for refused clipboard writes. The table of region
 * hints at the end works on a test bed of its own.
 */
#include "app/support/CaptureTestSupport.h"

#include "app/control/ContextHUDController.h"
#include "app/control/ContextHUDModel.h"
#include "app/foundation/AppSettings.h"
#include "platform/AXValue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace plim {
namespace {

using test::builtText;
using test::CaptureTestBed;
using Picture = ContextCaptureCoordinator::Picture;
using BuildError = ContextBuilder::BuildError;

// Has to stay equal to the pid of the Mail entry in the tree below, since the program is launched
// under this number.
constexpr ProcessId mailPid = 503;

// An editor in front whose text area has the keyboard focus, a mail program beside it whose
// password field can take it, and the user's text copied by the application when asked.
class CaptureUnreadableTest : public testing::Test {
protected:
    CaptureUnreadableTest()
    {
        // Plim itself is in the tree as well, so that a test can put the focus on one of its own
        // elements.
        bed.fixture.sim->accessibility().load(QStringLiteral(R"(
app pid=501 name="Text Editor" bundle="org.gnome.TextEditor" #editor
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXTextArea frame=10,10,400,300 #body
app pid=503 name="Mail" bundle="org.gnome.Mail" #mail
  AXWindow title="Login" frame=0,0,400,300 #mailwin
    AXTextField:AXSecureTextField frame=10,10,200,20 #password
app pid=4242 name="Plim" bundle="app.plim" #own
  AXWindow title="Toast" frame=500,500,200,40 #ownwin
    AXTextField frame=510,510,100,20 #ownfield
)"));
        bed.fixture.sim->workspace().launch(
            RunningApplication { mailPid, QStringLiteral("org.gnome.Mail"), QStringLiteral("Mail") });
        focus(QStringLiteral("body"));
        // The error a test gets unless it sets another. "Pointer App" is the name of no
        // application in the tree, so a toast or an item shows whether its name came from the
        // failed build or from the application with the focus.
        bed.contexts.results = { BuildError::nothingReadable(QStringLiteral("Pointer App")) };
    }

    // Needed again whenever a test wants another element to have the focus, since the constructor
    // leaves it on the editor's text area.
    void focus(const QString& name)
    {
        auto& accessibility = bed.fixture.sim->accessibility();
        accessibility.setAttribute(QStringLiteral("systemWide"), QStringLiteral("AXFocusedUIElement"),
            AXValue::fromElement(accessibility.element(name)));
    }
    // The application in front copies `text` `after` seconds after the keystroke.
    void appCopies(QString text, double after = 0.05)
    {
        // The delay counts from this call. The text is captured by value because the task runs
        // after the function has returned.
        bed.fixture.sim->scheduler().main().postAfter(
            after, [this, text] { bed.pasteboard().setClipboardText(text); });
    }

    CaptureTestBed bed;
};

TEST_F(CaptureUnreadableTest, CopiedTextBecomesASelectionPlimWithoutItsSpaces)
{
    // Plain output puts the bare text on the clipboard, so the comparison below can be exact.
    bed.settings().setPlimOutput(PlimOutput::plain);
    bed.coordinator->capture(Picture::without);
    // Just long enough for the copy keystroke to go out. The application's answer is scheduled
    // after it, as it would be on a real desktop.
    bed.advance(0.001);
    EXPECT_EQ(bed.postedCopies(), 1);
    appCopies(QStringLiteral("  hello \n"));
    bed.advance(0.2);
    // The spaces at both ends and the line break are gone: "  hello \n" becomes "hello", on the
    // clipboard and in the item alike.
    EXPECT_EQ(bed.boardText(), QStringLiteral("hello"));
    ASSERT_TRUE(bed.coordinator->hasHUD());
    const ContextItem& item = bed.coordinator->hud().model()->item();
    EXPECT_EQ(item.source.kind, SourceContext::Kind::selection);
    EXPECT_EQ(item.source.selection, QStringLiteral("hello"));
    // Named after the application that had the keyboard focus, not the one under the pointer.
    EXPECT_EQ(item.source.appName, QStringLiteral("Text Editor"));
    EXPECT_EQ(item.source.bundleIdentifier, QStringLiteral("org.gnome.TextEditor"));
    // Equal counts mean that the latest change of the clipboard is our own write and not the
    // application's copy before it.
    EXPECT_EQ(bed.coordinator->lastOwnWrite(), bed.pasteboard().changeCount());
}

// A read the application left unanswered says nothing of what it shares: the user is told it was
// busy, and no copy keystroke goes to it.
TEST_F(CaptureUnreadableTest, AnApplicationThatDidNotAnswerIsNotSaidToShareNothing)
{
    // The editor's text area still has the focus and would get a keystroke after the default
    // error. The kind of error alone makes the difference.
    bed.contexts.results = { BuildError::appNotAnswering(QStringLiteral("Pointer App")) };
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_EQ(bed.postedCopies(), 0);
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral("Pointer App didn't answer in time. Try again in a moment.") }));
}

TEST_F(CaptureUnreadableTest, FocusedPasswordFieldGetsNoKeystroke)
{
    // Replaces the text area set by the constructor. The build error is unchanged, so the missing
    // keystroke is due to the focused field.
    focus(QStringLiteral("password"));
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_EQ(bed.postedCopies(), 0);
    EXPECT_EQ(bed.toasts(),
        (std::vector {
            QStringLiteral("Pointer App doesn't share this text with Accessibility. Select it first, or "
                           "press S while aiming to copy a picture of it.") }));
}

TEST_F(CaptureUnreadableTest, UnreadableFocusGetsNoKeystrokeEither)
{
    // Without the attribute nobody can tell whether a password field has the focus, and that doubt
    // counts against sending the keystroke.
    bed.fixture.sim->accessibility().removeAttribute(
        QStringLiteral("systemWide"), QStringLiteral("AXFocusedUIElement"));
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_EQ(bed.postedCopies(), 0);
    EXPECT_EQ(bed.toasts().size(), 1u);
}

// Our own element answers on the thread that asks it, which waits for the answer: its attributes are
// never read, and the focus counts as one that cannot be read.
TEST_F(CaptureUnreadableTest, FocusOnOurOwnElementIsNotAskedAndGetsNoKeystroke)
{
    focus(QStringLiteral("ownfield"));
    bed.coordinator->capture(Picture::without);
    bed.advance(1);
    EXPECT_EQ(bed.postedCopies(), 0);
    EXPECT_EQ(bed.toasts().size(), 1u);
    // Zero reads of the role show that the decision was made without a question to the element.
    // Asking it would have this thread wait for an answer that it has to give itself.
    EXPECT_EQ(bed.fixture.sim->accessibility().callLog().readCount(QStringLiteral("ownfield"),
                  QStringLiteral("AXRole")),
        0u);
}

TEST_F(CaptureUnreadableTest, CopiedDataMarkedPrivateIsNeverUsed)
{
    bed.coordinator->capture(Picture::without);
    // Posted by hand because appCopies sets text alone, while this copy needs the marker type on
    // the same item as the text.
    bed.fixture.sim->scheduler().main().postAfter(0.05, [this] {
        sim::SimPasteboard::Item item;
        item.with(QStringLiteral("public.utf8-plain-text"), QByteArray("s3cret"));
        item.with(QStringLiteral("org.nspasteboard.ConcealedType"), QByteArray());
        bed.pasteboard().setClipboard({ item });
    });
    bed.advance(1);
    EXPECT_FALSE(bed.coordinator->hasHUD());
    EXPECT_EQ(bed.environment->repository().count(), 0);
    EXPECT_EQ(bed.toasts().size(), 1u);
    // The user gets the general guidance, and nothing in it tells that the application did copy
    // something.
    EXPECT_TRUE(bed.toasts().front().startsWith(QStringLiteral("Pointer App doesn't share")));
}

TEST_F(CaptureUnreadableTest, SlowApplicationGetsGuidanceAfterTheWait)
{
    bed.coordinator->capture(Picture::without);
    // The copy arrives 0.5 s from now, after the coordinator has stopped waiting for it.
    appCopies(QStringLiteral("late"), 0.5);
    // The wait ends between 0.39 s, when there is no toast yet, and 0.44 s, when there is one.
    bed.advance(0.39);
    EXPECT_TRUE(bed.toasts().empty());
    bed.advance(0.05);
    EXPECT_EQ(bed.toasts().size(), 1u);
    // Now at 0.64 s, so the copy made at 0.5 s has landed. It stays on the clipboard as the user's
    // own and no plim is made from it.
    bed.advance(0.2);
    EXPECT_EQ(bed.boardText(), QStringLiteral("late"));
    EXPECT_FALSE(bed.coordinator->hasHUD());
}

TEST_F(CaptureUnreadableTest, AskSwitchedOffGivesGuidanceAtOnce)
{
    bed.settings().setAskAppToCopy(false);
    // The error carries no name, so the message has to begin with "This app".
    bed.contexts.results = { BuildError::appNotAccessible(std::nullopt) };
    // The picture key is used, but no element lies under the pointer and there is no frame to
    // copy. The next test adds one.
    bed.coordinator->capture(Picture::with);
    // Far shorter than the wait for a copy: with asking switched off there is nothing to wait for.
    bed.advance(0.01);
    EXPECT_EQ(bed.postedCopies(), 0);
    EXPECT_EQ(bed.toasts(),
        (std::vector {
            QStringLiteral("This app shares nothing here with Accessibility. Hold left Alt, press R, "
                           "stretch a region and press S to copy it as a picture.") }));
}

TEST_F(CaptureUnreadableTest, PictureKeyWithAFrameCopiesTheElementAsAPicture)
{
    bed.settings().setAskAppToCopy(false);
    bed.targeting.addElement(Rect(300, 300, 100, 80), QStringLiteral("canvas"));
    // Inside the element just added, which spans 300 to 400 across and 300 to 380 down. Its frame
    // is enough for a picture although the context still cannot be built.
    bed.pointerAt(Point { 320, 320 });
    bed.coordinator->capture(Picture::with);
    bed.advance(1);
    EXPECT_TRUE(bed.boardHasPicture());
    EXPECT_EQ(bed.toasts(),
        (std::vector { QStringLiteral("Copied the region as a picture \u2014 paste with Ctrl+V") }));
    EXPECT_FALSE(bed.coordinator->hasHUD());
}

// An application asked to copy may take the clipboard with nothing usable in it (a browser with
// nothing selected takes it with its own private type alone): what the clipboard held before goes
// back, every type with its data, and the user is told nothing was copied. Data marked private is
// not kept there either, though the application did copy something.
struct FailedCopyCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char* name;
    // What the application leaves on the clipboard. An empty list stands for a clipboard that was
    // taken and left without items.
    QList<sim::SimPasteboard::Item> copy;
    // Picks the expected message. True names the asked application, Text Editor, and says it
    // copied nothing. False is for a copy that was there but may not be used, and expects the
    // general guidance about Pointer App.
    bool copiedNothing;
};

// GoogleTest finds this overload through the namespace of its argument and prints the case's name
// instead of the raw bytes of the struct.
void PrintTo(const FailedCopyCase& value, std::ostream* out)
{
    *out << value.name;
}

// The base is a plain fixture, so the parameter comes in through the second interface.
class CaptureFailedCopyTest : public CaptureUnreadableTest, public testing::WithParamInterface<FailedCopyCase> { };

TEST_P(CaptureFailedCopyTest, LeavesTheClipboardAsItWas)
{
    // Two items, the first with three types, one of them private to an editor. Putting back the
    // text alone, or the first item alone, would fail the comparison below.
    sim::SimPasteboard::Item before;
    before.with(QStringLiteral("public.utf8-plain-text"), QByteArray("the user's copy"));
    before.with(QStringLiteral("public.html"), QByteArray("<b>the user's copy</b>"));
    before.with(QStringLiteral("application/x-editor-private"), QByteArray("\x01\x02"));
    sim::SimPasteboard::Item second;
    second.with(QStringLiteral("public.file-url"), QByteArray("file:///home/user/notes.txt"));
    bed.pasteboard().setClipboard({ before, second });
    bed.advance(1);
    // Counted after a second has passed, so that the user's own copy is already in the history if
    // it belongs there. The count after the capture is held against this one.
    const std::int64_t recorded = bed.environment->repository().count();

    bed.coordinator->capture(Picture::without);
    bed.advance(0.001);
    ASSERT_EQ(bed.postedCopies(), 1);
    bed.fixture.sim->scheduler().main().postAfter(
        0.05, [this] { bed.pasteboard().setClipboard(GetParam().copy); });
    bed.advance(1);

    const QList<sim::SimPasteboard::Item> after = bed.pasteboard().contents();
    ASSERT_EQ(after.size(), 2);
    // Items are paired by position, so their order has to be restored too.
    for (const auto& [kept, now] : { std::pair { before, after[0] }, std::pair { second, after[1] } }) {
        for (const QString& type : kept.types) {
            EXPECT_EQ(now.data.value(type), kept.data.value(type)) << type.toStdString();
        }
    }
    EXPECT_FALSE(bed.coordinator->hasHUD());
    // Putting the old content back changes the clipboard, but must not show up in the history as a
    // new copy.
    EXPECT_EQ(bed.environment->repository().count(), recorded);
    ASSERT_EQ(bed.toasts().size(), 1u);
    EXPECT_EQ(bed.toasts().front(),
        GetParam().copiedNothing
            ? QStringLiteral("Text Editor copied nothing, so the clipboard is as it was. Select the text first, "
                             "or press S while aiming to copy a picture of it.")
            : QStringLiteral("Pointer App doesn't share this text with Accessibility. Select it first, or "
                             "press S while aiming to copy a picture of it."));
}

// Makes an item with a single type. More types can be chained on, as the MarkedPrivate row does.
sim::SimPasteboard::Item copyItem(const QString& type, const QByteArray& bytes)
{
    sim::SimPasteboard::Item item;
    item.with(type, bytes);
    return item;
}

// Blank text counts as nothing copied, just like no items and a type of the browser's own. Marked
// data differs in the message alone: in all four rows the clipboard must end up as it was.
INSTANTIATE_TEST_SUITE_P(Copies, CaptureFailedCopyTest,
    testing::Values(FailedCopyCase { "NoItems", {}, true },
        FailedCopyCase { "BlankText", { copyItem(QStringLiteral("public.utf8-plain-text"), " \n\t") }, true },
        FailedCopyCase { "OwnTypeOnly",
            { copyItem(QStringLiteral("org.webkitgtk.WebKit.custom-pasteboard-data"), QByteArray()) }, true },
        FailedCopyCase { "MarkedPrivate",
            { copyItem(QStringLiteral("public.utf8-plain-text"), "s3cret")
                    .with(QStringLiteral("org.nspasteboard.ConcealedType"), QByteArray()) },
            false }),
    [](const testing::TestParamInfo<FailedCopyCase>& info) { return std::string(info.param.name); });

// The clipboard refuses our write (another program took it in the same moment): the copy the
// application made stays there, and the user is told nothing was copied instead of "Plimmed".
class CaptureRefusedWriteTest : public CaptureUnreadableTest {
protected:
    // The end state common to both refused writes. `keptText` is what was on the clipboard when
    // the refusal began, and it must still be there.
    void expectRefusedAndSaid(const QString& keptText)
    {
        EXPECT_EQ(bed.boardText(), keptText);
        EXPECT_FALSE(bed.boardHasPicture());
        EXPECT_FALSE(bed.coordinator->hasHUD());
        // A refused write must not be noted as our own, or the other program's content would pass
        // for something Plim wrote.
        EXPECT_FALSE(bed.coordinator->lastOwnWrite().has_value());
        EXPECT_EQ(bed.toasts(),
            (std::vector { QStringLiteral(
                "Couldn't copy \u2014 another app took the clipboard at the same moment. Try again.") }));
        EXPECT_TRUE(bed.logged(QStringLiteral("plim write refused: the clipboard kept another program's content")));
        // The log must not report a success beside the refusal.
        for (const auto& entry : bed.fixture.sim->log().entries()) {
            EXPECT_FALSE(entry.message.startsWith(QStringLiteral("plim ok"))) << entry.message.toStdString();
        }
    }
};

TEST_F(CaptureRefusedWriteTest, TextTheApplicationCopied)
{
    bed.settings().setShowContextPreview(false);
    bed.coordinator->capture(Picture::without);
    bed.advance(0.001);
    // The copy comes first and the refusal right behind it in the same task, so the application's
    // text gets in and our write is the one turned away.
    bed.fixture.sim->scheduler().main().postAfter(0.05, [this] {
        bed.pasteboard().setClipboardText(QStringLiteral("copied by the editor"));
        bed.pasteboard().refuseWrites(true);
    });
    bed.advance(1);
    expectRefusedAndSaid(QStringLiteral("copied by the editor"));
}

TEST_F(CaptureRefusedWriteTest, AnElementCopiedAsAPicture)
{
    // With asking off no copy keystroke is involved, and the capture goes straight to the picture.
    bed.settings().setAskAppToCopy(false);
    // Known content, set before the refusal starts, shows afterwards that the picture replaced
    // nothing.
    bed.pasteboard().setClipboardText(QStringLiteral("there before"));
    bed.pasteboard().refuseWrites(true);
    bed.targeting.addElement(Rect(300, 300, 100, 80), QStringLiteral("canvas"));
    bed.pointerAt(Point { 320, 320 });
    bed.coordinator->capture(Picture::with);
    bed.advance(1);
    expectRefusedAndSaid(QStringLiteral("there before"));
}

struct HintCase {
    std::string name;
    AimModifier modifier;
    QString hint;
};

class RegionHintTest : public testing::TestWithParam<HintCase> { };

TEST_P(RegionHintTest, NamesTheKeysToPress)
{
    CaptureTestBed bed;
    // The modifier changes after the coordinator was built, so the hint has to follow the setting
    // and cannot be a text fixed at the start.
    bed.settings().setAimModifier(GetParam().modifier);
    EXPECT_EQ(bed.coordinator->regionHint(), GetParam().hint);
}

INSTANTIATE_TEST_SUITE_P(Table, RegionHintTest,
    testing::Values(HintCase { "LeftOption", AimModifier::leftOption,
                        QStringLiteral("Hold left \u2325, press R, stretch a region and press S") },
        HintCase { "RightOption", AimModifier::rightOption,
            QStringLiteral("Hold right \u2325, press R, stretch a region and press S") },
        HintCase { "ControlOption", AimModifier::controlOption,
            QStringLiteral("Hold \u2303\u2325, press R, stretch a region and press S") },
        HintCase { "OptionCommand", AimModifier::optionCommand,
            QStringLiteral("Hold \u2325\u2318, press R, stretch a region and press S") }),
    [](const testing::TestParamInfo<HintCase>& info) { return info.param.name; });

} // namespace
} // namespace plim
