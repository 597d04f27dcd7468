// One read asks each attribute of an element once: what it asks again comes from the first answer,
// a batch goes on only for what is not known, and a write, a time-out or forget() sends the next
// ask to the application again.
#include "capture/elements/MemoizedAccessibility.h"
#include "capture/support/CaptureFixture.h"

namespace plim {
namespace {

using Operation = sim::SimAccessibilityCall::Operation;

class MemoizedAccessibilityTest : public test::AccessibilityFixture {
protected:
    MemoizedAccessibilityTest()
    {
        sim().load(QStringLiteral(R"(
app pid=100 name="Notes" #app
  AXWindow title="Notes" frame=0,0,800,600 #win
    AXButton title="Save" frame=10,10,80,20 #save
    AXGroup frame=10,40,200,100 #group
      AXStaticText value="One" frame=10,40,100,20 #one
      AXStaticText value="Two" frame=10,60,100,20 #two
)"));
    }

    std::size_t reads(const QString& name, const QString& attribute)
    {
        return sim().callLog().readCount(name, attribute);
    }

    MemoizedAccessibility m_memo { m_platform.accessibility() };
};

TEST_F(MemoizedAccessibilityTest, AnAttributeAskedAgainIsAnsweredFromTheFirstAnswer)
{
    const AXUIElement save = element(QStringLiteral("save"));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_memo.copyAttributeValue(save, QStringLiteral("AXTitle"))->asString(), QStringLiteral("Save"));
        // A missing attribute stays missing for the read, at the price of one call.
        EXPECT_EQ(m_memo.copyAttributeValue(save, QStringLiteral("AXDescription")).error(), AXError::noValue);
    }
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXTitle")), 1u);
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXDescription")), 1u);
    // Another handle on the same element is the same element.
    EXPECT_EQ(m_memo.copyAttributeValue(element(QStringLiteral("save")), QStringLiteral("AXTitle"))->asString(),
        QStringLiteral("Save"));
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXTitle")), 1u);
}

TEST_F(MemoizedAccessibilityTest, ABatchAsksOnlyForWhatIsNotKnownAndAnswersInOrder)
{
    const AXUIElement save = element(QStringLiteral("save"));
    ASSERT_TRUE(m_memo.copyAttributeValue(save, QStringLiteral("AXTitle")).ok());
    const QStringList asked { QStringLiteral("AXRole"), QStringLiteral("AXTitle"), QStringLiteral("AXPosition"),
        QStringLiteral("AXIdentifier") };
    const AXResult<std::vector<AXValue>> batch = m_memo.copyMultipleAttributeValues(save, asked);
    ASSERT_TRUE(batch.ok());
    ASSERT_EQ(batch->size(), 4u);
    EXPECT_EQ(batch.value()[0].asString(), QStringLiteral("AXButton"));
    EXPECT_EQ(batch.value()[1].asString(), QStringLiteral("Save"));
    EXPECT_EQ(batch.value()[2].asPoint(), (Point { 10, 10 }));
    EXPECT_EQ(batch.value()[3].asError(), AXError::noValue) << "a missing entry stays an error value";

    const auto batches = sim().callLog().calls(Operation::copyMultipleAttributeValues);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].attributes,
        (QStringList { QStringLiteral("AXRole"), QStringLiteral("AXPosition"), QStringLiteral("AXIdentifier") }));

    // What the batch brought answers single asks, an entry without a value too.
    EXPECT_EQ(m_memo.copyAttributeValue(save, QStringLiteral("AXPosition"))->asPoint(), (Point { 10, 10 }));
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXPosition")), 1u);
    EXPECT_EQ(m_memo.copyAttributeValue(save, QStringLiteral("AXIdentifier")).error(), AXError::noValue);
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXIdentifier")), 1u);

    // Nothing left to ask: no call at all.
    sim().callLog().clear();
    EXPECT_TRUE(m_memo.copyMultipleAttributeValues(save, { QStringLiteral("AXRole"), QStringLiteral("AXTitle") }).ok());
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);
}

// The subrole comes with the role; the frame, which a climb through containers never wants, is
// asked only when it is.
TEST_F(MemoizedAccessibilityTest, ARoleBringsTheSubroleAlongButNotTheFrame)
{
    const AXUIElement group = element(QStringLiteral("group"));
    EXPECT_EQ(m_memo.copyAttributeValue(group, QStringLiteral("AXRole"))->asString(), QStringLiteral("AXGroup"));
    EXPECT_EQ(m_memo.copyAttributeValue(group, QStringLiteral("AXSubrole")).error(), AXError::noValue);
    EXPECT_EQ(sim().callLog().callsOn(QStringLiteral("group")).size(), 1u);
    EXPECT_EQ(reads(QStringLiteral("group"), QStringLiteral("AXPosition")), 0u);
    EXPECT_EQ(m_memo.copyAttributeValue(group, QStringLiteral("AXPosition"))->asPoint(), (Point { 10, 40 }));
    EXPECT_EQ(m_memo.copyAttributeValue(group, QStringLiteral("AXPosition"))->asPoint(), (Point { 10, 40 }));
    EXPECT_EQ(reads(QStringLiteral("group"), QStringLiteral("AXPosition")), 1u);
    // An element that is gone says so for its role as for anything else.
    sim().invalidate(QStringLiteral("one"));
    EXPECT_EQ(m_memo.copyAttributeValue(element(QStringLiteral("one")), QStringLiteral("AXRole")).error(),
        AXError::invalidUIElement);
}

TEST_F(MemoizedAccessibilityTest, ABatchEntryThatFailedIsAskedAloneAgain)
{
    // Some applications cannot put a long child list into a batch, yet give it when asked alone.
    sim().setBatchHook(QStringLiteral("group"), [](std::vector<AXValue>& answers) {
        answers.back() = AXValue::fromError(AXError::failure);
    });
    const AXUIElement group = element(QStringLiteral("group"));
    const AXResult<std::vector<AXValue>> batch
        = m_memo.copyMultipleAttributeValues(group, { QStringLiteral("AXRole"), QStringLiteral("AXChildren") });
    ASSERT_TRUE(batch.ok());
    EXPECT_EQ(batch.value()[1].asError(), AXError::failure);
    const AXResult<AXValue> alone = m_memo.copyAttributeValue(group, QStringLiteral("AXChildren"));
    ASSERT_TRUE(alone.ok() && alone->asList());
    EXPECT_EQ(alone->asList()->size(), 2u);
}

TEST_F(MemoizedAccessibilityTest, ChildrenKnownAsAListAnswerTheirCountAndRanges)
{
    const AXUIElement group = element(QStringLiteral("group"));
    const AXResult<AXValue> children = m_memo.copyAttributeValue(group, QStringLiteral("AXChildren"));
    ASSERT_TRUE(children.ok() && children->asList());
    sim().callLog().clear();
    EXPECT_EQ(m_memo.attributeValueCount(group, QStringLiteral("AXChildren")).value(), 2);
    const AXResult<std::vector<AXValue>> second
        = m_memo.copyAttributeValues(group, QStringLiteral("AXChildren"), 1, 5);
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(second->size(), 1u);
    EXPECT_EQ(nameOf(second.value()[0].asElement()), QStringLiteral("two"));
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);
}

TEST_F(MemoizedAccessibilityTest, AWriteATimeOutAndForgettingSendTheNextAskOn)
{
    const AXUIElement save = element(QStringLiteral("save"));
    ASSERT_TRUE(m_memo.copyAttributeValue(save, QStringLiteral("AXTitle")).ok());
    EXPECT_EQ(m_memo.setAttributeValue(save, QStringLiteral("AXTitle"), AXValue::fromString(QStringLiteral("Keep"))),
        AXError::success);
    EXPECT_EQ(m_memo.copyAttributeValue(save, QStringLiteral("AXTitle"))->asString(), QStringLiteral("Keep"));
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXTitle")), 2u);

    m_memo.forget();
    EXPECT_TRUE(m_memo.copyAttributeValue(save, QStringLiteral("AXTitle")).ok());
    EXPECT_EQ(reads(QStringLiteral("save"), QStringLiteral("AXTitle")), 3u);

    // An application that did not answer in time may answer the next ask.
    AXUIElement one = element(QStringLiteral("one"));
    one.setMessagingTimeout(0.1);
    sim().setHung(100, true);
    EXPECT_EQ(m_memo.copyAttributeValue(one, QStringLiteral("AXValue")).error(), AXError::cannotComplete);
    sim().setHung(100, false);
    EXPECT_EQ(m_memo.copyAttributeValue(one, QStringLiteral("AXValue"))->asString(), QStringLiteral("One"));
}

TEST_F(MemoizedAccessibilityTest, HitTestsAndTextRangesAlwaysGoThrough)
{
    const AXUIElement systemWide = m_memo.createSystemWide();
    EXPECT_TRUE(m_memo.copyElementAtPosition(systemWide, 20, 15).ok());
    EXPECT_TRUE(m_memo.copyElementAtPosition(systemWide, 20, 15).ok());
    EXPECT_EQ(sim().callLog().calls(Operation::copyElementAtPosition).size(), 2u);
    const AXUIElement one = element(QStringLiteral("one"));
    for (int i = 0; i < 2; ++i) {
        m_memo.copyParameterizedAttributeValue(
            one, QStringLiteral("AXStringForRange"), AXValue::fromRange(AXRange { 0, 2 }));
    }
    EXPECT_EQ(sim().callLog().calls(Operation::copyParameterizedAttributeValue).size(), 2u);
}

} // namespace
} // namespace plim
