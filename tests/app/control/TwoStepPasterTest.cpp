#include "app/support/StartupFixture.h"

#include "platform/sim/LogEntry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace plim {
namespace {

using test::StartupFixture;

const QString text = QStringLiteral("[Context]\nSource: Text Editor\n[/Context]");
const QString plainType = QStringLiteral("public.utf8-plain-text");
const QString pngType = QStringLiteral("public.png");
constexpr ProcessId browserPid = 502;

// An editor whose text area has the keyboard focus, a browser beside it, and the program
// running on them.
class TwoStepPasterTest : public testing::Test {
protected:
    TwoStepPasterTest()
    {
        m_fixture.sim->accessibility().load(QStringLiteral(R"(
app pid=501 name="Text Editor" bundle="org.gnome.TextEditor" AXFocusedUIElement=@body #editor
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXTextArea frame=10,10,400,300 #body
    AXTextField frame=10,320,200,20 #title
app pid=502 name="Firefox" bundle="firefox" #browser
)"));
        m_fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
        m_environment = m_fixture.makeEnvironment();
        m_environment->start();
    }

    ~TwoStepPasterTest() override { m_environment.reset(); }

    TwoStepPaster& paster() { return m_environment->twoStepPaster(); }
    sim::SimEventSystem& events() { return m_fixture.sim->eventSystem(); }

    void armPlim() { paster().arm(text, m_png); }

    // The user presses V with `flags` held, in the application in front.
    void userPresses(EventFlags flags = EventFlag::control | EventFlag::leftControl, bool isRepeat = false)
    {
        events().setModifierFlags(flags);
        events().injectKey(9, KeyDirection::down, isRepeat);
        events().injectKey(9, KeyDirection::up);
        events().setModifierFlags(0);
        m_fixture.advance(0.01);
    }

    // What the pasteboard holds: "text", "picture", "text+picture" (two items: the rich text with
    // the picture, then the picture), or the plain text another program copied.
    std::string board() const
    {
        const QList<sim::SimPasteboard::Item> items = m_fixture.sim->pasteboard().contents();
        if (items.size() == 2 && items[0].types.contains(plainType) && items[1].types.contains(pngType)
            && items[0].data.value(plainType) == text.toUtf8() && items[1].data.value(pngType) == m_png) {
            return "text+picture";
        }
        if (items.size() != 1) {
            return "items:" + std::to_string(items.size());
        }
        if (items[0].types.contains(pngType)) {
            return items[0].data.value(pngType) == m_png && !items[0].types.contains(plainType) ? "picture"
                                                                                                : "mixed";
        }
        const QString plain = QString::fromUtf8(items[0].data.value(plainType));
        return plain == text ? "text" : plain.toStdString();
    }

    bool holdsNothing()
    {
        return !paster().plan().isActive() && !paster().hasKeyTap() && !paster().hasHousekeeping()
            && !paster().hasPayload() && !paster().hasDestination() && !paster().hasCountdown()
            && !paster().hasRestore() && events().tapCount() == 0;
    }

    int postedPastes() const
    {
        int count = 0;
        for (const auto& posted : m_fixture.sim->eventSystem().postedEvents()) {
            if (posted.event.type == InputEventType::keyDown && posted.event.keyCode == 9) {
                ++count;
            }
        }
        return count;
    }

    StartupFixture m_fixture;
    std::unique_ptr<AppEnvironment> m_environment;
    QByteArray m_png = StartupFixture::png(12, 8);
};

TEST_F(TwoStepPasterTest, TextThenPictureThenBothAroundTheUsersPaste)
{
    m_environment->settings().setTwoStepDelayMS(800);
    armPlim();
    EXPECT_EQ(board(), "text");
    EXPECT_TRUE(paster().plan().isArmed());
    EXPECT_TRUE(paster().hasKeyTap());
    EXPECT_TRUE(paster().hasHousekeeping());
    // The text item is the rich one: the plain text and an HTML copy, no picture.
    EXPECT_TRUE(m_fixture.sim->pasteboard().contents()[0].types.contains(QStringLiteral("public.html")));

    userPresses();
    EXPECT_FALSE(paster().hasKeyTap());
    EXPECT_TRUE(paster().hasDestination());
    EXPECT_TRUE(paster().hasCountdown());
    m_fixture.advance(0.7);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);

    m_fixture.advance(0.1);
    EXPECT_EQ(board(), "picture");
    ASSERT_EQ(postedPastes(), 1);
    const auto& down = events().postedEvents().front();
    EXPECT_EQ(down.event.flags & EventFlag::deviceIndependentMask, EventFlag::control);
    EXPECT_EQ(down.source, EventSourceState::privateState);
    EXPECT_EQ(down.tap, EventTapLocation::hid);
    EXPECT_TRUE(paster().hasRestore());

    m_fixture.advance(0.5);
    EXPECT_EQ(board(), "text+picture");
    EXPECT_TRUE(holdsNothing());

    // What the log tells at its usual level (the debug lines say why a sequence is given up).
    std::vector<QString> lines;
    for (const sim::LogEntry& entry : m_fixture.sim->log().entries(QStringLiteral("twostep"))) {
        if (entry.level != LogLevel::debug) {
            lines.push_back(entry.message);
        }
    }
    EXPECT_EQ(lines,
        (std::vector<QString> {
            QStringLiteral("two-step armed"), QStringLiteral("two-step picture pasted") }));
}

// How a capture reaches the pasteboard when no two-step paste can start.
struct ArmCase {
    std::string name;
    std::optional<QString> text;
    bool picture;
    std::function<void(StartupFixture&, AppEnvironment&)> script;
    std::string board;
};

class TwoStepPasterArmTest : public TwoStepPasterTest, public testing::WithParamInterface<ArmCase> { };

TEST_P(TwoStepPasterArmTest, WritesAtOnceAndWatchesNothing)
{
    GetParam().script(m_fixture, *m_environment);
    paster().arm(GetParam().text, GetParam().picture ? std::optional<QByteArray>(m_png) : std::nullopt);
    EXPECT_EQ(board(), GetParam().board);
    EXPECT_TRUE(holdsNothing());
    userPresses();
    m_fixture.advance(1);
    EXPECT_EQ(board(), GetParam().board);
    EXPECT_EQ(postedPastes(), 0);
}

const auto noScript = [](StartupFixture&, AppEnvironment&) {};

INSTANTIATE_TEST_SUITE_P(Arming, TwoStepPasterArmTest,
    testing::Values(ArmCase { "text_alone", text, false, noScript, "text" },
        ArmCase { "picture_alone", std::nullopt, true, noScript, "picture" },
        ArmCase { "picture_with_empty_text", QString(), true, noScript, "picture" },
        ArmCase { "setting_off", text, true,
            [](StartupFixture&, AppEnvironment& e) { e.settings().setTwoStepPaste(false); }, "text+picture" },
        ArmCase { "not_trusted", text, true,
            [](StartupFixture& f, AppEnvironment&) { f.sim->accessibility().setTrusted(false); },
            "text+picture" },
        ArmCase { "tap_refused", text, true,
            [](StartupFixture& f, AppEnvironment&) { f.sim->eventSystem().setRefusesTaps(true); },
            "text+picture" }),
    [](const testing::TestParamInfo<ArmCase>& info) { return info.param.name; });

TEST_F(TwoStepPasterTest, TextAloneIsThePlainStringOnly)
{
    paster().arm(text, std::nullopt);
    const auto items = m_fixture.sim->pasteboard().contents();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_FALSE(items[0].types.contains(QStringLiteral("public.html")));
}

// Presses that are not a plain Ctrl+V leave the plan armed; a plain one afterwards still works.
struct KeyCase {
    std::string name;
    EventFlags flags;
    bool isRepeat;
};

class TwoStepPasterKeyTest : public TwoStepPasterTest, public testing::WithParamInterface<KeyCase> { };

TEST_P(TwoStepPasterKeyTest, OnlyAPlainCommandVCounts)
{
    armPlim();
    userPresses(GetParam().flags, GetParam().isRepeat);
    EXPECT_TRUE(paster().plan().isArmed());
    EXPECT_TRUE(paster().hasKeyTap());
    m_fixture.advance(1);
    EXPECT_EQ(board(), "text");

    userPresses();
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
}

INSTANTIATE_TEST_SUITE_P(Keys, TwoStepPasterKeyTest,
    testing::Values(KeyCase { "command_shift", EventFlag::control | EventFlag::shift, false },
        KeyCase { "command_option", EventFlag::control | EventFlag::alt, false },
        KeyCase { "control", EventFlag::super, false }, KeyCase { "plain_v", 0, false },
        KeyCase { "held_command_v", EventFlag::control, true }),
    [](const testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Everything that gives the sequence up between the user's paste and the picture: the text stays,
// nothing more is written or pasted.
struct GiveUpCase {
    std::string name;
    std::function<void(StartupFixture&, AppEnvironment&)> meanwhile;
};

class TwoStepPasterGiveUpTest : public TwoStepPasterTest, public testing::WithParamInterface<GiveUpCase> { };

TEST_P(TwoStepPasterGiveUpTest, NoPictureFollows)
{
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasCountdown());
    GetParam().meanwhile(m_fixture, *m_environment);
    m_fixture.advance(2);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
    EXPECT_TRUE(holdsNothing());
}

INSTANTIATE_TEST_SUITE_P(GivingUp, TwoStepPasterGiveUpTest,
    testing::Values(GiveUpCase { "focus_moved_to_another_field",
                        [](StartupFixture& f, AppEnvironment&) {
                            f.sim->accessibility().setAttribute(QStringLiteral("editor"),
                                QStringLiteral("AXFocusedUIElement"),
                                AXValue::fromElement(
                                    f.sim->accessibility().element(QStringLiteral("title"))));
                        } },
        GiveUpCase { "another_application_activated",
            [](StartupFixture& f, AppEnvironment&) { f.sim->workspace().setFrontmost(browserPid); } },
        GiveUpCase { "setting_switched_off",
            [](StartupFixture&, AppEnvironment& e) { e.settings().setTwoStepPaste(false); } },
        GiveUpCase { "focus_lost",
            [](StartupFixture& f, AppEnvironment&) {
                f.sim->accessibility().removeAttribute(
                    QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"));
            } }),
    [](const testing::TestParamInfo<GiveUpCase>& info) { return info.param.name; });

TEST_F(TwoStepPasterTest, ACopyElsewhereBeforeThePasteDropsTheSequence)
{
    armPlim();
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("copied elsewhere"));
    userPresses();
    m_fixture.advance(2);
    EXPECT_EQ(board(), "copied elsewhere");
    EXPECT_EQ(postedPastes(), 0);
    EXPECT_TRUE(holdsNothing());
}

TEST_F(TwoStepPasterTest, APasteAfterFiveMinutesDoesNothing)
{
    armPlim();
    m_fixture.advance(301);
    EXPECT_TRUE(holdsNothing());
    userPresses();
    m_fixture.advance(2);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
}

TEST_F(TwoStepPasterTest, WithoutAFocusedElementThePictureIsGivenUp)
{
    m_fixture.sim->accessibility().removeAttribute(
        QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"));
    armPlim();
    userPresses();
    EXPECT_TRUE(paster().isLookingForDestination());
    // Asked until the last moment the picture waits for an answer, then given up.
    m_fixture.advance(0.3 + TwoStepPaster::answerWait - 0.05);
    EXPECT_TRUE(paster().isLookingForDestination());
    m_fixture.advance(0.1);
    EXPECT_TRUE(holdsNothing());
    EXPECT_FALSE(paster().isLookingForDestination());
    m_fixture.advance(2);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
}

// An application that is busy taking the text in may not answer in time who has the focus: it is
// asked again until it names the field (the picture follows) or the wait is over (given up).
struct BusyCase {
    std::string name;
    double busyFor; // seconds from the picture's time
    bool pictureFollows;
};

class TwoStepPasterBusyTest : public TwoStepPasterTest, public testing::WithParamInterface<BusyCase> { };

TEST_P(TwoStepPasterBusyTest, TheApplicationIsAskedAgainForAWhile)
{
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasDestination());
    m_fixture.sim->accessibility().setHung(StartupFixture::editorPid, true);
    m_fixture.advance(0.3 + GetParam().busyFor);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
    m_fixture.sim->accessibility().setHung(StartupFixture::editorPid, false);
    m_fixture.advance(0.1);
    EXPECT_EQ(board(), GetParam().pictureFollows ? "picture" : "text");
    EXPECT_EQ(postedPastes(), GetParam().pictureFollows ? 1 : 0);
    m_fixture.advance(1);
    EXPECT_EQ(board(), GetParam().pictureFollows ? "text+picture" : "text");
    EXPECT_TRUE(holdsNothing());
}

INSTANTIATE_TEST_SUITE_P(Answers, TwoStepPasterBusyTest,
    testing::Values(BusyCase { "late", 0.4, true }, BusyCase { "never", TwoStepPaster::answerWait + 0.05, false }),
    [](const testing::TestParamInfo<BusyCase>& info) { return info.param.name; });

TEST_F(TwoStepPasterTest, ABusyApplicationWhoseFocusMovedMeanwhileGetsNoPicture)
{
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasDestination());
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    accessibility.setHung(StartupFixture::editorPid, true);
    m_fixture.advance(0.4);
    accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(accessibility.element(QStringLiteral("title"))));
    accessibility.setHung(StartupFixture::editorPid, false);
    m_fixture.advance(2);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
    EXPECT_TRUE(holdsNothing());
}

// The key tap of a desktop that grabs the key takes the focus from the application until it has
// fetched the text: the field it pasted into is named a moment after the paste.
TEST_F(TwoStepPasterTest, AFocusThatComesBackAfterThePasteIsWhereThePictureGoes)
{
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    accessibility.removeAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"));
    armPlim();
    userPresses();
    EXPECT_FALSE(paster().hasDestination());
    m_fixture.advance(0.05);
    EXPECT_FALSE(paster().hasDestination());
    accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(accessibility.element(QStringLiteral("body"))));
    m_fixture.advance(0.05);
    EXPECT_TRUE(paster().hasDestination());
    EXPECT_FALSE(paster().isLookingForDestination());
    m_fixture.advance(0.2);
    EXPECT_EQ(board(), "picture");
    EXPECT_EQ(postedPastes(), 1);
    m_fixture.advance(0.5);
    EXPECT_EQ(board(), "text+picture");
}

// An application that rebuilds the field it pasted into: the field it had is gone, the one focused
// now takes the picture. A field that is still there but lost the focus gets none (above).
TEST_F(TwoStepPasterTest, AFieldMadeAnewAtThePasteTakesThePicture)
{
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasDestination());
    accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(accessibility.element(QStringLiteral("title"))));
    accessibility.remove(QStringLiteral("body"));
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
    EXPECT_EQ(postedPastes(), 1);
    m_fixture.advance(0.5);
    EXPECT_EQ(board(), "text+picture");
    EXPECT_TRUE(holdsNothing());
}

// An application that names, for a moment, the part of the field it has just pasted into: the
// focus going back to the field itself is no move.
TEST_F(TwoStepPasterTest, TheFocusOnAPartOfTheFieldIsTheField)
{
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    accessibility.graft(QStringLiteral("body"), QStringLiteral("AXGroup frame=10,10,400,20 #pasted"));
    accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(accessibility.element(QStringLiteral("pasted"))));
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasDestination());
    accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
        AXValue::fromElement(accessibility.element(QStringLiteral("body"))));
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
    EXPECT_EQ(postedPastes(), 1);
}

// A browser's window as the GUI toolkit under it sees it: a node of the same application outside
// its own tree (its own application node has no parent), which names itself focused for a moment
// as the window gets the keyboard back. When it is named at the paste, the field is looked for
// again; when it is named as the picture is due, the field still has the focus as long as it says
// so itself.
struct ForeignFocusCase {
    std::string name;
    bool atThePaste; // named at the paste (else as the picture is due)
    bool fieldStillFocused;
    std::string board;
    int pastes;
};

void PrintTo(const ForeignFocusCase& focus, std::ostream* out) { *out << focus.name; }

class TwoStepPasterForeignFocusTest : public TwoStepPasterTest,
                                      public testing::WithParamInterface<ForeignFocusCase> {
protected:
    void focusOn(const QString& name)
    {
        sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
        accessibility.setAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"),
            AXValue::fromElement(accessibility.element(name)));
    }
};

TEST_P(TwoStepPasterForeignFocusTest, IsNotTheFocusMovingAwayFromTheField)
{
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    accessibility.graft(QStringLiteral("editor"), QStringLiteral(R"(AXApplication title="text-editor" #toolkit
  AXWindow title="Notes" #toolkitWindow
    AXGroup #toolkitFocus)"));
    accessibility.setAttributeProvider(
        QStringLiteral("toolkit"), QStringLiteral("AXParent"), []() -> AXResult<AXValue> { return AXError::noValue; });
    accessibility.setAttribute(QStringLiteral("toolkitFocus"), QStringLiteral("AXFocused"), AXValue::fromBool(true));
    accessibility.setAttribute(
        QStringLiteral("body"), QStringLiteral("AXFocused"), AXValue::fromBool(GetParam().fieldStillFocused));
    armPlim();
    if (GetParam().atThePaste) {
        focusOn(QStringLiteral("toolkitFocus"));
        userPresses();
        EXPECT_FALSE(paster().hasDestination());
        EXPECT_TRUE(paster().isLookingForDestination());
        focusOn(QStringLiteral("body"));
        m_fixture.advance(0.05);
        EXPECT_TRUE(paster().hasDestination());
    } else {
        userPresses();
        ASSERT_TRUE(paster().hasDestination());
        focusOn(QStringLiteral("toolkitFocus"));
    }
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), GetParam().board);
    EXPECT_EQ(postedPastes(), GetParam().pastes);
    m_fixture.advance(2);
    EXPECT_EQ(postedPastes(), GetParam().pastes) << "the picture was pasted twice";
    EXPECT_TRUE(holdsNothing());
}

INSTANTIATE_TEST_SUITE_P(ForeignFocus, TwoStepPasterForeignFocusTest,
    testing::Values(ForeignFocusCase { "at_the_paste", true, true, "picture", 1 },
        ForeignFocusCase { "as_the_picture_is_due", false, true, "picture", 1 },
        // The field no longer says it has the focus: it went somewhere, the picture is dropped.
        ForeignFocusCase { "as_the_picture_is_due_and_the_field_lost_it", false, false, "text", 0 }),
    [](const testing::TestParamInfo<ForeignFocusCase>& info) { return info.param.name; });

TEST_F(TwoStepPasterTest, AnotherApplicationInFrontWhileTheFieldIsSoughtDropsTheSequence)
{
    sim::SimAccessibility& accessibility = m_fixture.sim->accessibility();
    accessibility.removeAttribute(QStringLiteral("editor"), QStringLiteral("AXFocusedUIElement"));
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().isLookingForDestination());
    m_fixture.sim->workspace().setFrontmost(browserPid);
    EXPECT_TRUE(holdsNothing());
    m_fixture.advance(1);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
}

TEST_F(TwoStepPasterTest, ACopyBetweenPictureAndRestoreIsKept)
{
    armPlim();
    userPresses();
    m_fixture.advance(0.3);
    ASSERT_EQ(board(), "picture");
    m_fixture.sim->pasteboard().setClipboardText(QStringLiteral("the user's own copy"));
    m_fixture.advance(1);
    EXPECT_EQ(board(), "the user's own copy");
    EXPECT_TRUE(holdsNothing());
}

TEST_F(TwoStepPasterTest, ASecondPlimAbandonsTheFirstCompletely)
{
    armPlim();
    userPresses();
    ASSERT_TRUE(paster().hasCountdown());
    const QByteArray first = m_png;
    m_png = StartupFixture::png(30, 30);
    armPlim();
    EXPECT_TRUE(paster().plan().isArmed());
    EXPECT_FALSE(paster().hasCountdown());
    EXPECT_FALSE(paster().hasDestination());
    EXPECT_EQ(events().tapCount(), 1u);
    m_fixture.advance(2);
    EXPECT_EQ(board(), "text");
    EXPECT_EQ(postedPastes(), 0);
    // The second goes its own way.
    userPresses();
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
}

TEST_F(TwoStepPasterTest, AbandoningBeforeATextOnlyWriteDropsEverything)
{
    armPlim();
    paster().abandon();
    EXPECT_TRUE(holdsNothing());
    userPresses();
    m_fixture.advance(1);
    EXPECT_EQ(postedPastes(), 0);
}

TEST_F(TwoStepPasterTest, OurOwnPasteCountsAsTheFirstWhenTheApplicationComesToTheFront)
{
    m_fixture.sim->workspace().setFrontmost(browserPid);
    armPlim();
    paster().pasteIntoApp(m_fixture.sim->workspace().runningApplication(StartupFixture::editorPid));
    // Our own Ctrl+V does not go through the tap that waits for the user's.
    const EventToken tap = 1;
    EXPECT_FALSE(events().isTapEnabled(tap));
    m_fixture.advance(0.12);
    EXPECT_EQ(postedPastes(), 1);
    EXPECT_TRUE(paster().hasCountdown());
    EXPECT_FALSE(paster().hasKeyTap());
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
    EXPECT_EQ(postedPastes(), 2);
    m_fixture.advance(0.5);
    EXPECT_EQ(board(), "text+picture");
}

TEST_F(TwoStepPasterTest, WhenTheApplicationDoesNotComeToTheFrontTheUserPastes)
{
    m_fixture.sim->workspace().setFrontmost(browserPid);
    m_fixture.sim->workspace().setActivationRefused(true);
    armPlim();
    paster().pasteIntoApp(m_fixture.sim->workspace().runningApplication(StartupFixture::editorPid));
    m_fixture.advance(1);
    EXPECT_EQ(postedPastes(), 0);
    EXPECT_TRUE(paster().plan().isArmed());
    EXPECT_TRUE(paster().hasKeyTap());
    const EventToken tap = 1;
    EXPECT_TRUE(events().isTapEnabled(tap)) << "the tap is waiting for the user's paste again";

    m_fixture.sim->workspace().setActivationRefused(false);
    m_fixture.sim->workspace().setFrontmost(StartupFixture::editorPid);
    userPresses();
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
}

TEST_F(TwoStepPasterTest, QuittingDuringTheRestoreWaitWritesBothAtOnce)
{
    armPlim();
    userPresses();
    m_fixture.advance(0.3);
    ASSERT_EQ(board(), "picture");
    m_environment->shutdown();
    EXPECT_EQ(board(), "text+picture");
    EXPECT_TRUE(holdsNothing());
}

TEST_F(TwoStepPasterTest, QuittingWhileArmedKeepsTheTextAlone)
{
    armPlim();
    m_environment->shutdown();
    EXPECT_EQ(board(), "text");
    EXPECT_TRUE(holdsNothing());
}

// An application that takes its time over each paste, on a desktop that tells when another program
// asks for the clipboard: it fetches what it pastes `firstAfter` seconds after the first Ctrl+V it
// gets (the user's, or ours from the history) and `nextAfter` seconds after each later one. Like a
// browser, it takes the text whenever the clipboard offers one. Whatever the pace, the text lands
// once and the picture at most once; a picture that cannot follow in time is dropped.
struct PaceCase {
    std::string name;
    bool ourPaste; // the first paste is ours (the history's), not the user's
    double firstAfter;
    double nextAfter;
    std::vector<std::string> pasted;
    std::string board;
};

void PrintTo(const PaceCase& pace, std::ostream* out) { *out << pace.name; }

constexpr double never = std::numeric_limits<double>::infinity();

class TwoStepPasterPaceTest : public TwoStepPasterTest, public testing::WithParamInterface<PaceCase> {
protected:
    // Runs the desktop for `seconds` in small steps, the application pasting as it gets round to it.
    void run(double seconds)
    {
        constexpr double step = 0.01;
        for (double elapsed = 0; elapsed < seconds; elapsed += step) {
            m_fixture.advance(step);
            m_now += step;
            const int keys = (m_userPressed ? 1 : 0) + postedPastes();
            while (int(m_due.size()) < keys) {
                m_due.push_back(m_now + (m_due.empty() ? GetParam().firstAfter : GetParam().nextAfter));
            }
            while (m_done < int(m_due.size()) && m_due[std::size_t(m_done)] <= m_now) {
                ++m_done;
                sim::SimPasteboard& board = m_fixture.sim->pasteboard();
                if (const auto pastedText = board.pasteElsewhere(plainType)) {
                    m_pasted.push_back(*pastedText == text.toUtf8() ? "text" : "other text");
                } else if (const auto pastedPicture = board.pasteElsewhere(pngType)) {
                    m_pasted.push_back(*pastedPicture == m_png ? "picture" : "other picture");
                }
            }
        }
    }

    bool m_userPressed = false;
    double m_now = 0;
    std::vector<double> m_due;
    int m_done = 0;
    std::vector<std::string> m_pasted;
};

TEST_P(TwoStepPasterPaceTest, NothingIsPastedTwice)
{
    m_fixture.sim->pasteboard().tellRequests();
    if (GetParam().ourPaste) {
        m_fixture.sim->workspace().setFrontmost(browserPid);
        armPlim();
        paster().pasteIntoApp(m_fixture.sim->workspace().runningApplication(StartupFixture::editorPid));
    } else {
        armPlim();
        userPresses();
        m_userPressed = true;
    }
    run(12);
    EXPECT_EQ(m_pasted, GetParam().pasted);
    EXPECT_EQ(board(), GetParam().board);
    EXPECT_TRUE(holdsNothing());
}

INSTANTIATE_TEST_SUITE_P(Paces, TwoStepPasterPaceTest,
    testing::Values(PaceCase { "prompt", false, 0.05, 0.05, { "text", "picture" }, "text+picture" },
        // Asks for the text after the picture's time: the picture waits for it.
        PaceCase { "slow_to_take_the_text", false, 0.8, 0.05, { "text", "picture" }, "text+picture" },
        // Asks for the picture after the restore's time: the restore waits for it.
        PaceCase { "slow_to_take_the_picture", false, 0.05, 0.9, { "text", "picture" }, "text+picture" },
        PaceCase { "slow_to_take_both", false, 1.2, 2.5, { "text", "picture" }, "text+picture" },
        PaceCase { "slow_from_the_history", true, 0.8, 0.9, { "text", "picture" }, "text+picture" },
        // Asks for nothing: the picture is dropped and the text stays.
        PaceCase { "never_takes_the_text", false, never, 0.05, {}, "text" },
        // Too late for the picture: the text is pasted alone.
        PaceCase { "takes_the_text_after_the_wait", false, 0.3 + TwoStepPaster::takeWait + 0.5, 0.05, { "text" },
            "text" },
        // Never asks for the picture: text and picture go back together after a while all the same.
        PaceCase { "never_takes_the_picture", false, 0.05, never, { "text" }, "text+picture" }),
    [](const testing::TestParamInfo<PaceCase>& info) { return info.param.name; });

TEST_F(TwoStepPasterTest, ThePictureWaitsForTheApplicationToTakeTheTextThenFollows)
{
    sim::SimPasteboard& board = m_fixture.sim->pasteboard();
    board.tellRequests();
    armPlim();
    // Another program (a clipboard keeper) takes the text before the paste: it is not the paste.
    board.pasteElsewhere(plainType);
    userPresses();
    m_fixture.advance(1.0);
    EXPECT_EQ(this->board(), "text");
    EXPECT_EQ(postedPastes(), 0);
    EXPECT_TRUE(paster().hasCountdown());
    board.pasteElsewhere(plainType);
    m_fixture.advance(0.05);
    EXPECT_EQ(this->board(), "picture");
    EXPECT_EQ(postedPastes(), 1);
    // The picture stays alone until half a second after the application asked for it.
    m_fixture.advance(1.0);
    EXPECT_EQ(this->board(), "picture");
    board.pasteElsewhere(pngType);
    m_fixture.advance(0.4);
    EXPECT_EQ(this->board(), "picture");
    m_fixture.advance(0.15);
    EXPECT_EQ(this->board(), "text+picture");
    EXPECT_TRUE(holdsNothing());
}

TEST_F(TwoStepPasterTest, ATapTheDesktopSwitchedOffIsSwitchedOnAgain)
{
    armPlim();
    ASSERT_EQ(events().tapCount(), 1u);
    // The tap is the only one: its token is the first the desktop gave out.
    const EventToken token = 1;
    ASSERT_TRUE(events().isTapEnabled(token));
    events().injectTapDisabled(token, TapDisabledReason::timeout);
    EXPECT_TRUE(events().isTapEnabled(token));
    userPresses();
    m_fixture.advance(0.3);
    EXPECT_EQ(board(), "picture");
}

} // namespace
} // namespace plim
