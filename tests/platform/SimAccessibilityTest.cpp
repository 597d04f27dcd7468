/*
 * Exercises the simulated accessibility tree end to end: attribute reads, text queries, hit tests,
 * time-outs, read memos, writes and elements that go away. Most tests start from one shared
 * description of two applications, look elements up by name and compare the answers with values
 * worked out from that text. Faults such as hangs, lost trust or refused writes are switched on
 * first and then observed through ordinary calls. Elapsed time is measured on a virtual clock, and
 * the call log shows which time-out and result a call had. A few tests need no desktop and check
 * handles, values and memos alone.
 */
#include "platform/AXReadMemo.h"
#include "platform/AXReadMemoScope.h"
#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimDescriptionError.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <thread>

namespace plim::sim {
namespace {

using Operation = SimAccessibilityCall::Operation;

// Many expectations below are arithmetic on these frames and on the order of the lines, so moving
// a line or changing a number alters them. Windows listed earlier lie in front, while among the
// children of one element a later one lies on top. The stored AXChildren error on the list hides
// its real child until a test removes it.
const QString desktop = QStringLiteral(R"(
app pid=100 name="Editor" bundle="org.example.editor" path="/apps/editor" launched=5000 #editor
  AXWindow title="Notes" frame=0,0,400,300 #notes
    AXScrollArea frame=0,20,400,280 #scroll
      AXTextArea value="one\ntwo" frame=10,30,200,100 glyph=10,20 #text
      AXButton title="Save" frame=300,30,60,20 #save
      AXGroup frame=300,30,60,20 hidden #hiddenGroup
    AXGroup frame=0,0,400,20 opaque #toolbar
      AXButton title="Bold" frame=5,2,20,16 #bold
  AXWindow title="Back" frame=0,0,800,600 #back
app pid=200 name="Viewer" frame=0,0,1,1 #viewer
  AXWindow title="Viewer" frame=500,0,300,300 #viewerWindow
    AXGroup frame=500,0,300,300 AXChildren=err(-25200) batchfail=AXChildren #list
      AXStaticText value="x" frame=500,0,10,10 #x
)");

class SimAccessibilityTest : public ::testing::Test {
protected:
    SimAccessibilityTest() { m_ax.load(desktop); }

    // Records a failure without stopping the test, then returns the error wrapped as a value, so
    // the caller's comparison fails too instead of unpacking a result that has no value. Callers
    // that dereference a list from it rely on the read having succeeded.
    AXValue read(const QString& name, const QString& attribute)
    {
        const AXResult<AXValue> result = m_ax.copyAttributeValue(m_ax.element(name), attribute);
        EXPECT_TRUE(result.ok()) << attribute.toStdString() << " of " << name.toStdString();
        return result.ok() ? result.value() : AXValue::fromError(result.error());
    }

    SimClock m_clock;
    SimWorkspace m_workspace;
    SimAccessibility m_ax { m_clock, m_workspace };
};

TEST_F(SimAccessibilityTest, AnswersStoredAndDerivedAttributes)
{
    EXPECT_EQ(read(QStringLiteral("notes"), QStringLiteral("AXRole")),
        AXValue::fromString(QStringLiteral("AXWindow")));
    EXPECT_EQ(read(QStringLiteral("text"), QStringLiteral("AXParent")),
        AXValue::fromElement(m_ax.element(QStringLiteral("scroll"))));
    EXPECT_EQ(read(QStringLiteral("text"), QStringLiteral("AXWindow")),
        AXValue::fromElement(m_ax.element(QStringLiteral("notes"))));
    // Three letters, one newline and three letters: the description's \n escape counts as a single
    // character.
    EXPECT_EQ(read(QStringLiteral("text"), QStringLiteral("AXNumberOfCharacters")), AXValue::fromNumber(7));
    // The windows come back in description order.
    EXPECT_EQ(read(QStringLiteral("editor"), QStringLiteral("AXWindows")),
        AXValue::fromList({ AXValue::fromElement(m_ax.element(QStringLiteral("notes"))),
            AXValue::fromElement(m_ax.element(QStringLiteral("back"))) }));
    const AXValue children = read(QStringLiteral("scroll"), QStringLiteral("AXChildren"));
    ASSERT_NE(children.asList(), nullptr);
    // The hidden group counts as a child; being hidden matters to hit tests, not to this list.
    EXPECT_EQ(children.asList()->size(), 3u);
    // The button was described without a value, and reading it gives noValue rather than an
    // unsupported attribute.
    EXPECT_EQ(
        m_ax.copyAttributeValue(m_ax.element(QStringLiteral("save")), QStringLiteral("AXValue")).error(),
        AXError::noValue);
    EXPECT_EQ(m_ax.pid(m_ax.element(QStringLiteral("x"))).value(), 200);
}

TEST_F(SimAccessibilityTest, BatchReadsPutErrorsInTheirSlots)
{
    // The batch as a whole succeeds even though two of its three attributes have no usable answer.
    // Callers therefore have to look into each slot as well as at the overall result.
    const AXResult<std::vector<AXValue>> batch
        = m_ax.copyMultipleAttributeValues(m_ax.element(QStringLiteral("list")),
            { QStringLiteral("AXRole"), QStringLiteral("AXTitle"), QStringLiteral("AXChildren") });
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->size(), 3u);
    EXPECT_EQ(batch.value()[0], AXValue::fromString(QStringLiteral("AXGroup")));
    EXPECT_EQ(batch.value()[1], AXValue::fromError(AXError::noValue));
    EXPECT_EQ(batch.value()[2], AXValue::fromError(AXError::failure));
    // The wrapped type is what tells an error in a slot from ordinary data.
    EXPECT_EQ(batch.value()[2].wrappedType(), AXValueType::axError);

    // The stored answer wins over the derived one; counted and ranged reads see the real list.
    m_ax.removeAttribute(QStringLiteral("list"), QStringLiteral("AXChildren"));
    const AXUIElement list = m_ax.element(QStringLiteral("list"));
    EXPECT_EQ(m_ax.attributeValueCount(list, QStringLiteral("AXChildren")).value(), 1);
    // Asking for five entries from index 0 is allowed although there is one; the answer is cut to
    // what exists. A start beyond the end, as in index 2 below, is an illegal argument instead.
    const auto range = m_ax.copyAttributeValues(list, QStringLiteral("AXChildren"), 0, 5);
    ASSERT_TRUE(range.ok());
    EXPECT_EQ(range.value(), std::vector { AXValue::fromElement(m_ax.element(QStringLiteral("x"))) });
    EXPECT_EQ(
        m_ax.copyAttributeValues(list, QStringLiteral("AXChildren"), 2, 1).error(), AXError::illegalArgument);
}

TEST_F(SimAccessibilityTest, TextElementsAnswerParameterisedAttributes)
{
    const AXUIElement text = m_ax.element(QStringLiteral("text"));
    const auto ask = [&](const char* attribute, AXValue parameter) {
        return m_ax.copyParameterizedAttributeValue(text, QString::fromUtf8(attribute), parameter);
    };
    // Indices count the newline: "one" is 0 to 2, the newline is 3, and "two" is 4 to 6.
    EXPECT_EQ(ask("AXStringForRange", AXValue::fromRange({ 4, 3 })).value(),
        AXValue::fromString(QStringLiteral("two")));
    // Glyphs are 10 wide and 20 high. Index 4 opens the second line, so y is 30 + 20 = 50, and two
    // characters make the width 20.
    EXPECT_EQ(ask("AXBoundsForRange", AXValue::fromRange({ 4, 2 })).value(),
        AXValue::fromRect(Rect(10, 50, 20, 20)));
    // An empty range still has a place: a zero-width box of full line height before index 1, at x
    // = 10 + 1 * 10 = 20.
    EXPECT_EQ(ask("AXBoundsForRange", AXValue::fromRange({ 1, 0 })).value(),
        AXValue::fromRect(Rect(20, 30, 0, 20)));
    EXPECT_EQ(
        ask("AXRangeForPosition", AXValue::fromPoint({ 25, 55 })).value(), AXValue::fromRange({ 5, 1 }));
    EXPECT_EQ(ask("AXLineForIndex", AXValue::fromNumber(3)).value(), AXValue::fromNumber(0));
    EXPECT_EQ(ask("AXRangeForLine", AXValue::fromNumber(0)).value(), AXValue::fromRange({ 0, 4 }));
    // A range running past the end is refused, not shortened: 5 + 9 is 14, but the text has 7
    // characters.
    EXPECT_EQ(ask("AXStringForRange", AXValue::fromRange({ 5, 9 })).error(), AXError::illegalArgument);
    // The text's frame ends at x = 210, and a point outside it is not moved to the nearest
    // character.
    EXPECT_EQ(ask("AXRangeForPosition", AXValue::fromPoint({ 500, 55 })).error(), AXError::illegalArgument);
    EXPECT_EQ(m_ax.copyParameterizedAttributeValue(m_ax.element(QStringLiteral("save")),
                      QStringLiteral("AXStringForRange"), AXValue::fromRange({ 0, 1 }))
                  .error(),
        AXError::parameterizedAttributeUnsupported);

    // A scripted handler takes precedence over the built-in answer, which for this range would
    // have been "o".
    m_ax.setParameterizedHandler(QStringLiteral("text"), QStringLiteral("AXStringForRange"),
        [](const AXValue&) -> AXResult<AXValue> { return AXValue::fromString(QStringLiteral("scripted")); });
    EXPECT_EQ(ask("AXStringForRange", AXValue::fromRange({ 0, 1 })).value(),
        AXValue::fromString(QStringLiteral("scripted")));
}

TEST_F(SimAccessibilityTest, HitTestsFindTheDeepestVisibleElementOfTheFrontWindow)
{
    const AXUIElement systemWide = m_ax.createSystemWide();
    // Turns both outcomes into a string, so an unexpected error shows its code in the failure
    // message instead of being unpacked as an element.
    const auto hit = [&](float x, float y) {
        const AXResult<AXUIElement> result = m_ax.copyElementAtPosition(systemWide, x, y);
        return result.ok() ? m_ax.nameOf(result.value())
                           : QStringLiteral("error %1").arg(int(result.error()));
    };
    EXPECT_EQ(hit(310, 35), QStringLiteral("save")); // the hidden group on top is passed over
    EXPECT_EQ(hit(12, 40), QStringLiteral("text"));
    EXPECT_EQ(hit(10, 5), QStringLiteral("toolbar")); // opaque: its button is not reached
    // The point is beyond the 400 by 300 front window but inside the 800 by 600 one behind it.
    EXPECT_EQ(hit(450, 400), QStringLiteral("back"));
    EXPECT_EQ(hit(600, 100), QStringLiteral("back")); // the editor's windows lie in front of the viewer's
    EXPECT_EQ(hit(900, 900), QStringLiteral("error %1").arg(int(AXError::noValue)));

    // Asking an application element confines the search to that application. A system-wide query
    // at this point would meet the editor's back window first, since it covers the same area.
    const AXResult<AXUIElement> inViewer = m_ax.copyElementAtPosition(m_ax.createApplication(200), 505, 5);
    ASSERT_TRUE(inViewer.ok());
    EXPECT_EQ(m_ax.nameOf(inViewer.value()), QStringLiteral("x"));

    // The scripted error replaces the answer at a point that gave "text" a moment ago.
    m_ax.setHitTestError(AXError::cannotComplete);
    EXPECT_EQ(hit(12, 40), QStringLiteral("error %1").arg(int(AXError::cannotComplete)));
}

TEST_F(SimAccessibilityTest, AHungApplicationCostsEveryCallItsTimeOutOnTheVirtualClock)
{
    m_ax.setHung(100, true);
    AXUIElement systemWide = m_ax.createSystemWide();
    // This time-out belongs to the system-wide handle. The text handle fetched further down has
    // none of its own and so waits for the default.
    systemWide.setMessagingTimeout(0.25);
    const double start = m_clock.uptime();

    EXPECT_EQ(m_ax.copyElementAtPosition(systemWide, 12, 40).error(), AXError::cannotComplete);
    EXPECT_NEAR(m_clock.uptime() - start, 0.25, 1e-9);

    AXUIElement text = m_ax.element(QStringLiteral("text"));
    EXPECT_EQ(m_ax.copyAttributeValue(text, QStringLiteral("AXRole")).error(), AXError::cannotComplete);
    EXPECT_NEAR(m_clock.uptime() - start, 0.25 + SimAccessibility::defaultMessagingTimeout, 1e-9);

    text.setMessagingTimeout(0.05);
    EXPECT_EQ(m_ax.copyMultipleAttributeValues(text, { QStringLiteral("AXRole") }).error(),
        AXError::cannotComplete);
    // The waits add up: 0.25 for the hit test, 6 for the default time-out and 0.05 for the
    // shortened one. The batch is charged one time-out as a single call.
    EXPECT_NEAR(m_clock.uptime() - start, 6.3, 1e-9);

    // Another application answers at once.
    EXPECT_TRUE(m_ax.copyAttributeValue(m_ax.element(QStringLiteral("x")), QStringLiteral("AXRole")).ok());
    // The total is unchanged, so a hung application costs nothing to calls on other ones.
    EXPECT_NEAR(m_clock.uptime() - start, 6.3, 1e-9);
}

TEST_F(SimAccessibilityTest, ASlowApplicationFailsOnlyWhenItsCostExceedsTheTimeOut)
{
    // A call costs the smaller of this amount and its time-out. With a limit of 0.2 it takes 0.1
    // and succeeds; with 0.05 it gives up after 0.05, which brings the total to 0.15.
    m_ax.setCallCost(100, 0.1);
    AXUIElement text = m_ax.element(QStringLiteral("text"));
    text.setMessagingTimeout(0.2);
    const double start = m_clock.uptime();
    EXPECT_TRUE(m_ax.copyAttributeValue(text, QStringLiteral("AXRole")).ok());
    EXPECT_NEAR(m_clock.uptime() - start, 0.1, 1e-9);
    text.setMessagingTimeout(0.05);
    EXPECT_EQ(m_ax.copyAttributeValue(text, QStringLiteral("AXRole")).error(), AXError::cannotComplete);
    EXPECT_NEAR(m_clock.uptime() - start, 0.15, 1e-9);
}

TEST_F(SimAccessibilityTest, ElementsReturnedByACallCarryItsTimeOut)
{
    AXUIElement systemWide = m_ax.createSystemWide();
    systemWide.setMessagingTimeout(0.08);
    const AXUIElement hit = m_ax.copyElementAtPosition(systemWide, 12, 40).value();
    EXPECT_EQ(hit.messagingTimeout(), 0.08);
    // The second step shows that the time-out passes on again: from the system-wide handle to the
    // hit, and from the hit to an element found inside an attribute value.
    const AXUIElement parent = *m_ax.copyAttributeValue(hit, QStringLiteral("AXParent")).value().asElement();
    EXPECT_EQ(parent.messagingTimeout(), 0.08);
    // The same element reached another way keeps its own time-out.
    EXPECT_EQ(m_ax.element(QStringLiteral("scroll")).messagingTimeout(), 0);
    // Equality ignores time-outs: these handles have 0.08 and 0 but name the same element.
    EXPECT_EQ(parent, m_ax.element(QStringLiteral("scroll")));
    // The last attribute read was the one for the parent, made through the hit, so the log shows
    // the inherited time-out.
    EXPECT_EQ(m_ax.callLog().calls(Operation::copyAttributeValue).back().timeout, 0.08);
}

TEST_F(SimAccessibilityTest, ElementsReachedThroughARememberedRootShareItsReadAndKeepTheirTimeOut)
{
    const auto read = std::make_shared<AXReadMemo>();
    AXUIElement plain = m_ax.createSystemWide();
    plain.setMessagingTimeout(0.08);
    // Gives back another handle with the memo attached and leaves the original without one. The
    // time-out has to be set before this for the check below to find it on the new handle.
    const AXUIElement systemWide = plain.remembering(read);
    EXPECT_EQ(systemWide, plain);
    EXPECT_EQ(systemWide.messagingTimeout(), 0.08);
    EXPECT_EQ(systemWide.readMemo(), read);
    EXPECT_EQ(plain.readMemo(), nullptr);
    const AXUIElement hit = m_ax.copyElementAtPosition(systemWide, 12, 40).value();
    const AXUIElement parent = *m_ax.copyAttributeValue(hit, QStringLiteral("AXParent")).value().asElement();
    for (const AXUIElement& reached : { hit, parent }) {
        EXPECT_EQ(reached.readMemo(), read);
        EXPECT_EQ(reached.messagingTimeout(), 0.08);
    }
    // The same hit through the plain handle has no memo, so the memo follows the handle used and
    // is not stored with the element.
    EXPECT_EQ(m_ax.copyElementAtPosition(plain, 12, 40).value().readMemo(), nullptr);
}

TEST(AXReadMemoRecord, IsMadeOnceAndGoesWithTheRead)
{
    AXReadMemo read;
    int made = 0;
    // Counts its runs, so the test can tell a remembered record from one made again.
    const auto make = [&made] {
        ++made;
        return std::make_shared<int>(7);
    };
    std::shared_ptr<void> first = read.record(make);
    EXPECT_EQ(read.record(make), first);
    EXPECT_EQ(made, 1);
    // A weak pointer observes the record without keeping it alive, which the last check depends
    // on.
    std::weak_ptr<void> kept = first;
    {
        // The memo lives on the stack, so the shared pointer gets a deleter that does nothing; the
        // default one would delete a local variable. Leaving this block ends the scope, and that
        // closes the memo.
        const AXReadMemoScope scope(std::shared_ptr<AXReadMemo>(&read, [](AXReadMemo*) {}));
        EXPECT_FALSE(read.isClosed());
    }
    EXPECT_TRUE(read.isClosed());
    // A closed memo gives null and does not run the maker, so the count stays at 1.
    EXPECT_EQ(read.record(make), nullptr);
    EXPECT_EQ(made, 1);
    // The memo no longer holds the record: it lives only as long as a request still uses it.
    first.reset();
    EXPECT_TRUE(kept.expired());
}

// A read handed over ends as a closed one does for its own handles, while its record goes on, the
// same one, in the memo it hands to the read that follows.
TEST(AXReadMemoRecord, HandedOverGoesOnInTheNextReadOnly)
{
    const auto make = [] { return std::make_shared<int>(7); };
    AXReadMemo aim;
    const std::shared_ptr<void> told = aim.record(make);
    const std::shared_ptr<AXReadMemo> next = aim.handOver();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(aim.isClosed());
    EXPECT_EQ(aim.record(make), nullptr);
    EXPECT_FALSE(next->isClosed());
    // Getting the identical pointer shows that the record moved on to the next memo instead of
    // being made anew.
    EXPECT_EQ(next->record(make), told);
    // Handing over does not exempt the next memo from closing: afterwards it gives null like the
    // first one.
    next->close();
    EXPECT_EQ(next->record(make), nullptr);
}

TEST_F(SimAccessibilityTest, ElementsThatGoAwayAnswerInvalid)
{
    // The handle is taken before the element goes, because the case to cover is a client still
    // holding it.
    const AXUIElement save = m_ax.element(QStringLiteral("save"));
    m_ax.invalidate(QStringLiteral("save"));
    EXPECT_EQ(m_ax.copyAttributeValue(save, QStringLiteral("AXRole")).error(), AXError::invalidUIElement);

    // Removing an element takes its descendants along. The name "text" can still be looked up
    // afterwards, but calls on it fail.
    m_ax.remove(QStringLiteral("scroll"));
    EXPECT_EQ(m_ax.copyAttributeValue(m_ax.element(QStringLiteral("text")), QStringLiteral("AXRole")).error(),
        AXError::invalidUIElement);
    // The window had two children, the scroll area and the toolbar; the toolbar is left.
    EXPECT_EQ(read(QStringLiteral("notes"), QStringLiteral("AXChildren")).asList()->size(), 1u);

    m_ax.quitApplication(200);
    EXPECT_EQ(m_ax.pid(m_ax.element(QStringLiteral("x"))).error(), AXError::invalidUIElement);
    // A handle can still be created for a process that has quit; the error comes with the first
    // call on it.
    EXPECT_EQ(m_ax.copyAttributeValue(m_ax.createApplication(200), QStringLiteral("AXRole")).error(),
        AXError::invalidUIElement);
    EXPECT_FALSE(m_workspace.runningApplication(200).has_value());
}

TEST_F(SimAccessibilityTest, WritesAreKeptUnlessRefused)
{
    const AXUIElement editor = m_ax.createApplication(100);
    EXPECT_EQ(
        m_ax.setAttributeValue(editor, QStringLiteral("AXManualAccessibility"), AXValue::fromBool(true)),
        AXError::success);
    EXPECT_EQ(m_ax.storedAttribute(QStringLiteral("editor"), QStringLiteral("AXManualAccessibility")),
        AXValue::fromBool(true));
    m_ax.setWriteError(
        QStringLiteral("editor"), QStringLiteral("AXEnhancedUserInterface"), AXError::attributeUnsupported);
    EXPECT_EQ(
        m_ax.setAttributeValue(editor, QStringLiteral("AXEnhancedUserInterface"), AXValue::fromBool(true)),
        AXError::attributeUnsupported);
    // The refused write leaves no stored value behind, not even a false one.
    EXPECT_FALSE(m_ax.storedAttribute(QStringLiteral("editor"), QStringLiteral("AXEnhancedUserInterface"))
                     .has_value());

    const std::vector<SimAccessibilityCall> writes = m_ax.callLog().calls(Operation::setAttributeValue);
    // Refused writes are logged as well, with their error as the result, so the log shows attempts
    // rather than successes.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].element, QStringLiteral("editor"));
    EXPECT_EQ(writes[0].argument, AXValue::fromBool(true));
    EXPECT_EQ(writes[1].result, AXError::attributeUnsupported);
}

TEST_F(SimAccessibilityTest, WithoutTrustNoElementAnswers)
{
    // Withdrawn trust applies to calls on elements and to hit tests alike, though handles can
    // still be created.
    m_ax.setTrusted(false);
    EXPECT_FALSE(m_ax.isProcessTrusted());
    EXPECT_EQ(m_ax.copyAttributeValue(m_ax.element(QStringLiteral("save")), QStringLiteral("AXRole")).error(),
        AXError::apiDisabled);
    EXPECT_EQ(m_ax.copyElementAtPosition(m_ax.createSystemWide(), 10, 10).error(), AXError::apiDisabled);
}

TEST_F(SimAccessibilityTest, LoadingLaunchesInTheWorkspaceAndAReusedIdIsANewProcess)
{
    const std::optional<RunningApplication> editor = m_workspace.runningApplication(100);
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->bundleIdentifier, QStringLiteral("org.example.editor"));
    EXPECT_EQ(editor->bundlePath, QStringLiteral("/apps/editor"));
    EXPECT_EQ(editor->launchDate, Date { 5000 });
    // The viewer's line gives no launch date, so it gets the clock's time at loading, and the
    // clock has not moved since.
    EXPECT_EQ(m_workspace.runningApplication(200)->launchDate, m_clock.now());

    // Taken before the quit, so that it belongs to the first process with this id. The reload must
    // come after the quit for the id to be free, and the clock is advanced to give the new process
    // a later launch date.
    const AXUIElement oldApplication = m_ax.createApplication(100);
    m_ax.quitApplication(100);
    m_clock.advance(60);
    m_ax.load(QStringLiteral("app pid=100 name=\"Other\" #other"));
    EXPECT_EQ(m_workspace.runningApplication(100)->localizedName, QStringLiteral("Other"));
    EXPECT_EQ(m_workspace.runningApplication(100)->launchDate, m_clock.now());
    EXPECT_EQ(m_ax.nameOf(m_ax.createApplication(100)), QStringLiteral("other"));
    EXPECT_NE(m_ax.createApplication(100), oldApplication);
    EXPECT_EQ(
        m_ax.copyAttributeValue(oldApplication, QStringLiteral("AXRole")).error(), AXError::invalidUIElement);
}

TEST_F(SimAccessibilityTest, ScriptingFaultsNameTheElement)
{
    EXPECT_THROW(m_ax.element(QStringLiteral("nobody")), SimDescriptionError);
    // The name is already taken by the loaded desktop, so names must be unique across separate
    // loads.
    EXPECT_THROW(m_ax.load(QStringLiteral("app pid=300 #editor")), SimDescriptionError);
    EXPECT_THROW(m_ax.load(QStringLiteral("app pid=300 AXFoo=@nobody")), SimDescriptionError);
}

TEST_F(SimAccessibilityTest, GraftedElementsMayPointAnywhereIncludingUpTheTree)
{
    // The new group lists its own ancestor as a child. That affects the attribute's answer only:
    // its parent is still the element it was grafted onto, as the second check shows.
    m_ax.graft(QStringLiteral("save"), QStringLiteral("AXGroup AXChildren=[@notes] #loop"));
    EXPECT_EQ(read(QStringLiteral("loop"), QStringLiteral("AXChildren")),
        AXValue::fromList({ AXValue::fromElement(m_ax.element(QStringLiteral("notes"))) }));
    EXPECT_EQ(read(QStringLiteral("loop"), QStringLiteral("AXParent")),
        AXValue::fromElement(m_ax.element(QStringLiteral("save"))));
}

TEST_F(SimAccessibilityTest, CallsFromSeveralThreadsEachRunWithTheirOwnTimeOut)
{
    std::vector<std::thread> threads;
    for (int t = 1; t <= 4; ++t) {
        threads.emplace_back([this, t] {
            // Each thread fetches its own handle. Copies of one handle share a time-out, so a
            // common one would mix up the four values.
            AXUIElement text = m_ax.element(QStringLiteral("text"));
            text.setMessagingTimeout(0.1 * t);
            for (int i = 0; i < 100; ++i) {
                EXPECT_TRUE(m_ax.copyAttributeValue(text, QStringLiteral("AXValue")).ok());
            }
        });
    }
    // All threads must have finished before the log is read, or the counts could fall short of
    // 100.
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::map<double, int> byTimeout;
    for (const SimAccessibilityCall& call : m_ax.callLog().callsOn(QStringLiteral("text"))) {
        ++byTimeout[call.timeout];
    }
    // The keys are compared exactly. In doubles 0.1 * 3 is slightly more than 0.3, so it is
    // written as the product the thread computed; 0.2 and 0.4 match their products as they stand.
    EXPECT_EQ(
        byTimeout, (std::map<double, int> { { 0.1, 100 }, { 0.2, 100 }, { 0.1 * 3, 100 }, { 0.4, 100 } }));
}

TEST(AXUIElementHandle, EqualityFollowsTheElementAndTimeOutsTheHandle)
{
    SimClock clock;
    SimWorkspace workspace;
    SimAccessibility ax(clock, workspace);
    ax.load(QStringLiteral("app pid=1 #app\n  AXWindow #w"));
    AXUIElement first = ax.element(QStringLiteral("w"));
    // Copied before the time-out is set, yet it reports 0.5 below: copies share that state, while
    // a handle looked up separately keeps its own.
    const AXUIElement copy = first;
    const AXUIElement second = ax.element(QStringLiteral("w"));
    EXPECT_EQ(first.setMessagingTimeout(0.5), AXError::success);
    EXPECT_EQ(copy.messagingTimeout(), 0.5);
    EXPECT_EQ(second.messagingTimeout(), 0);
    EXPECT_EQ(first, second);
    // Equal handles need equal hashes to work as keys in unordered containers, so the differing
    // time-outs must not enter the hash.
    EXPECT_EQ(std::hash<AXUIElement>()(first), std::hash<AXUIElement>()(second));
    EXPECT_NE(first, ax.element(QStringLiteral("app")));
    EXPECT_NE(first, AXUIElement());
    EXPECT_EQ(AXUIElement(), AXUIElement());
    // Refused values leave the earlier time-out in place, as the check on the copy shows. NaN
    // needs a case of its own because a plain test for less than zero is false for it.
    EXPECT_EQ(first.setMessagingTimeout(-1), AXError::illegalArgument);
    EXPECT_EQ(first.setMessagingTimeout(std::numeric_limits<double>::quiet_NaN()), AXError::illegalArgument);
    EXPECT_EQ(copy.messagingTimeout(), 0.5);
    EXPECT_EQ(
        ax.copyAttributeValue(AXUIElement(), QStringLiteral("AXRole")).error(), AXError::illegalArgument);
}

TEST(AXValueKinds, EachAccessorAnswersOnlyForItsOwnKind)
{
    const AXValue number = AXValue::fromNumber(1);
    EXPECT_EQ(number.asNumber(), 1.0);
    EXPECT_FALSE(number.asBool().has_value());
    EXPECT_FALSE(number.asString().has_value());
    EXPECT_FALSE(number.isWrapped());
    // Text that looks like an address stays a string; kinds are not converted on access.
    EXPECT_FALSE(AXValue::fromString(QStringLiteral("https://x.example")).asURL().has_value());

    EXPECT_EQ(AXValue::fromPoint({}).wrappedType(), AXValueType::cgPoint);
    EXPECT_EQ(AXValue::fromSize({}).wrappedType(), AXValueType::cgSize);
    EXPECT_EQ(AXValue::fromRect({}).wrappedType(), AXValueType::cgRect);
    EXPECT_EQ(AXValue::fromRange({}).wrappedType(), AXValueType::cfRange);
    // Compared as a plain number, so reordering or renumbering the enumerators fails here.
    EXPECT_EQ(int(AXValue::fromError(AXError::failure).wrappedType()), 5);
    EXPECT_EQ(AXValue::fromList({}).wrappedType(), AXValueType::illegal);

    // NaN differs from itself, as in ordinary floating-point comparison, so two such values do not
    // count as unchanged.
    EXPECT_NE(AXValue::fromNumber(std::numeric_limits<double>::quiet_NaN()),
        AXValue::fromNumber(std::numeric_limits<double>::quiet_NaN()));
    // The kind takes part in equality, so 1 and true stay apart.
    EXPECT_NE(AXValue::fromNumber(1), AXValue::fromBool(true));
    EXPECT_EQ(AXValue::fromList({ AXValue::fromString(QStringLiteral("a")) }),
        AXValue::fromList({ AXValue::fromString(QStringLiteral("a")) }));
}

} // namespace
} // namespace plim::sim
