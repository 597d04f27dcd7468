#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityListOperations.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;
using Operation = sim::SimAccessibilityCall::Operation;

class AttributeReaders : public AccessibilityFixture {
protected:
    AttributeReaders()
    {
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow frame=0,0,500,500 #win
    AXGroup #e AXStr="s" AXNum=3 AXFrac=2.5 AXBig=1e30 AXBool=true AXUrl=url("https://a.example/") AXUrlText="https://b.example/x" AXBadUrl="ht tp://x" AXEmptyUrl="" AXList=[@win "x" @app] AXEmpty=[] AXStrings=["a" "b"] AXMixed=["a" 1] AXPt=pt(1,2) AXErr=err(-25212)
)"));
    }

    AXUIElement e() { return element(QStringLiteral("e")); }
};

TEST_F(AttributeReaders, EachReaderAnswersOnlyForItsKind)
{
    EXPECT_EQ(stringAttribute(ax(), e(), QStringLiteral("AXStr")), QStringLiteral("s"));
    EXPECT_EQ(stringAttribute(ax(), e(), QStringLiteral("AXNum")), std::nullopt);
    EXPECT_EQ(stringAttribute(ax(), e(), QStringLiteral("AXMissing")), std::nullopt);

    EXPECT_EQ(nameOf(elementAttribute(ax(), e(), QStringLiteral("AXParent"))), QStringLiteral("win"));
    EXPECT_EQ(elementAttribute(ax(), e(), QStringLiteral("AXList")), std::nullopt);

    const auto elements = elementsAttribute(ax(), e(), QStringLiteral("AXList"));
    ASSERT_TRUE(elements.has_value());
    EXPECT_EQ(*elements, (std::vector { element(QStringLiteral("win")), element(QStringLiteral("app")) }));
    EXPECT_EQ(elementsAttribute(ax(), e(), QStringLiteral("AXEmpty")), std::vector<AXUIElement> {});
    EXPECT_EQ(elementsAttribute(ax(), e(), QStringLiteral("AXStr")), std::nullopt);

    EXPECT_EQ(valueAttribute(ax(), e(), QStringLiteral("AXPt")), AXValue::fromPoint({ 1, 2 }));
    EXPECT_EQ(valueAttribute(ax(), e(), QStringLiteral("AXErr")), AXValue::fromError(AXError::noValue));
    EXPECT_EQ(valueAttribute(ax(), e(), QStringLiteral("AXStr")), std::nullopt);

    EXPECT_EQ(numberAttribute(ax(), e(), QStringLiteral("AXFrac")), 2.5);
    EXPECT_EQ(numberAttribute(ax(), e(), QStringLiteral("AXBool")), std::nullopt);

    EXPECT_EQ(stringListAttribute(ax(), e(), QStringLiteral("AXStrings")), (QStringList { "a", "b" }));
    EXPECT_EQ(stringListAttribute(ax(), e(), QStringLiteral("AXMixed")), std::nullopt);

    EXPECT_EQ(intAttribute(ax(), e(), QStringLiteral("AXNum")), 3);
    EXPECT_EQ(intAttribute(ax(), e(), QStringLiteral("AXFrac")), std::nullopt);
    EXPECT_EQ(intAttribute(ax(), e(), QStringLiteral("AXBig")), std::nullopt);

    EXPECT_EQ(urlAttribute(ax(), e(), QStringLiteral("AXUrl")), QUrl(QStringLiteral("https://a.example/")));
    EXPECT_EQ(
        urlAttribute(ax(), e(), QStringLiteral("AXUrlText")), QUrl(QStringLiteral("https://b.example/x")));
    EXPECT_EQ(urlAttribute(ax(), e(), QStringLiteral("AXBadUrl")), std::nullopt);
    EXPECT_EQ(urlAttribute(ax(), e(), QStringLiteral("AXEmptyUrl")), std::nullopt);
    EXPECT_EQ(urlAttribute(ax(), e(), QStringLiteral("AXNum")), std::nullopt);
}

TEST_F(AttributeReaders, EveryReaderGivesNothingForAnElementThatIsGone)
{
    const AXUIElement gone = e();
    sim().invalidate(QStringLiteral("e"));
    EXPECT_EQ(stringAttribute(ax(), gone, QStringLiteral("AXStr")), std::nullopt);
    EXPECT_EQ(elementsAttribute(ax(), gone, QStringLiteral("AXList")), std::nullopt);
    EXPECT_EQ(intAttribute(ax(), gone, QStringLiteral("AXNum")), std::nullopt);
    EXPECT_EQ(urlAttribute(ax(), gone, QStringLiteral("AXUrl")), std::nullopt);
}

TEST(BatchAnswers, ErrorsCountAsMissing)
{
    const std::vector<AXValue> batch { AXValue::fromPoint({ 1, 2 }), AXValue::fromSize({ 3, 4 }),
        AXValue::fromError(AXError::noValue), AXValue::fromString(QString()),
        AXValue::fromString(QStringLiteral("t")) };
    EXPECT_EQ(batchValue(0, AXValueType::cgPoint, batch), (std::pair { 1.0, 2.0 }));
    EXPECT_EQ(batchValue(1, AXValueType::cgSize, batch), (std::pair { 3.0, 4.0 }));
    EXPECT_EQ(batchValue(1, AXValueType::cgPoint, batch), std::nullopt);
    EXPECT_EQ(batchValue(2, AXValueType::axError, batch), std::nullopt);
    EXPECT_EQ(batchValue(9, AXValueType::cgPoint, batch), std::nullopt);
    EXPECT_EQ(batchString(3, batch), std::nullopt);
    EXPECT_EQ(batchString(4, batch), QStringLiteral("t"));
    EXPECT_EQ(batchString(2, batch), std::nullopt);
}

TEST(BlankText, TrimsWhiteSpaceAndLineBreaks)
{
    EXPECT_FALSE(isNonBlank(std::nullopt));
    EXPECT_FALSE(isNonBlank(QString()));
    EXPECT_FALSE(isNonBlank(QStringLiteral(" \n\t\u00a0")));
    EXPECT_TRUE(isNonBlank(QStringLiteral(" a ")));
    EXPECT_TRUE(isNonBlankValue(AXValue::fromString(QStringLiteral("x"))));
    EXPECT_FALSE(isNonBlankValue(AXValue::fromNumber(1)));
    EXPECT_FALSE(isNonBlankValue(std::nullopt));
}

TEST(Coordinates, FlipBetweenTheTwoSpacesByTheFirstScreensHeight)
{
    sim::SimScreens screens;
    screens.setScreens({});
    EXPECT_EQ(axPoint(screens, Point { 10, 20 }), (Point { 10, -20 }));

    screens.setScreens({ Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 },
        Screen { Rect(1440, 0, 1000, 2000), Rect(1440, 0, 1000, 2000), 1, 2 } });
    EXPECT_EQ(axPoint(screens, Point { 10, 20 }), (Point { 10, 880 }));
    const Rect flipped = flip(screens, Rect(100, 50, 200, 30));
    EXPECT_EQ(flipped, Rect(100, 820, 200, 30));
    EXPECT_EQ(flip(screens, flipped), Rect(100, 50, 200, 30));
    EXPECT_EQ(screenRect(screens, Rect(100, 50, 200, 30)), flipped);
    EXPECT_EQ(appKitRect(screens, Rect(100, 50, 200, 30)), flipped);

    struct Block {
        Rect frame;
        QString text;
    };
    EXPECT_EQ(
        flipFrames(std::vector { Block { Rect(0, 10, 5, 20), {} }, Block { Rect(1, 0, 2, 3), {} } }, 100),
        (std::vector { Rect(0, 70, 5, 20), Rect(1, 97, 2, 3) }));
}

TEST(Coordinates, MouseLocationIsThePointerOrTheOrigin)
{
    sim::SimEventSystem events;
    events.setPointerLocation(Point { 3, 4 });
    EXPECT_EQ(mouseLocation(events), (Point { 3, 4 }));
    events.setPointerLocation(std::nullopt);
    EXPECT_EQ(mouseLocation(events), (Point { 0, 0 }));
}

TEST(ListOperations, ParagraphEndsAndTicksInWindow)
{
    struct Line {
        QString text;
        bool operator==(const Line&) const = default;
    };
    const std::vector<Line> lines { { "a\n" }, { "b" }, { "c\r" }, { "" } };
    EXPECT_EQ(paragraphEnds(lines), (std::vector<Line> { { "a\n" }, { "c\r" } }));

    struct Tick {
        double t;
        double step;
        double counted;
        bool operator==(const Tick&) const = default;
    };
    const std::vector<Tick> ticks { { 0.988, 1, 1 }, { 0.990, 2, 2 }, { 1.488, 3, 3 }, { 1.489, 4, 4 } };
    // Effects land at 1.000, 1.002, 1.500 and 1.501: after 1.0, at most 1.5.
    EXPECT_EQ(ticksInWindow(ticks, 1.0, 1.5), (std::vector<Tick> { { 0.990, 2, 2 }, { 1.488, 3, 3 } }));
}

class Frames : public AccessibilityFixture {
protected:
    Frames()
    {
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow frame=0,0,800,600 #win
    AXScrollArea frame=0,100,800,200 #scroll
      AXGroup frame=0,0,800,2000 #page
        AXStaticText value="above" frame=10,10,100,20 #above
        AXStaticText value="thin" frame=10,150,100,0.5 #thin
        AXStaticText value="half" frame=10,290,100,20 #half
        AXGroup AXPosition=pt(5,5) #noSize
  AXGroup frame=0,0,10000,10000 AXRole="AXScrollArea" #outsideWindow
app pid=200 #loopApp
  AXWindow frame=0,0,100,100 #loopWindow
    AXGroup frame=10,10,50,50 AXParent=@loopChild #loopParent
      AXGroup frame=20,20,50,50 #loopChild
)"));
    }
};

TEST_F(Frames, PlainFrameIsAsRead)
{
    EXPECT_EQ(elementFrame(ax(), element(QStringLiteral("thin"))), Rect(10, 150, 100, 0.5));
    EXPECT_EQ(elementFrame(ax(), element(QStringLiteral("noSize"))), std::nullopt);
    EXPECT_EQ(elementFrame(ax(), element(QStringLiteral("app"))), std::nullopt);
}

TEST_F(Frames, ClippedFrameIsCutByScrollAreasAndEndsAtTheWindow)
{
    EXPECT_EQ(clippedFrame(ax(), element(QStringLiteral("above"))), std::nullopt);
    EXPECT_TRUE(elementFrame(ax(), element(QStringLiteral("above"))).has_value());
    EXPECT_EQ(clippedFrame(ax(), element(QStringLiteral("thin"))), std::nullopt);
    EXPECT_EQ(clippedFrame(ax(), element(QStringLiteral("half"))), Rect(10, 290, 100, 10));
    EXPECT_EQ(clippedFrame(ax(), element(QStringLiteral("page"))), Rect(0, 100, 800, 200));
    // Nothing above the window is asked.
    EXPECT_FALSE(asked(QStringLiteral("app")).contains(QStringLiteral("AXRole")));
}

TEST_F(Frames, ClippedFrameEndsWhenParentsLeadInACircle)
{
    EXPECT_EQ(clippedFrame(ax(), element(QStringLiteral("loopChild"))), Rect(20, 20, 50, 50));
    EXPECT_LE(sim().callLog().calls().size(), 20u);
}

class BoundedText : public AccessibilityFixture {
protected:
    BoundedText()
    {
        sim().load(QStringLiteral(R"(
app pid=100
  AXWindow frame=0,0,800,600
    AXTextArea value="short text" #short
    AXTextArea value="" #empty
    AXTextArea #none
)"));
    }
};

TEST_F(BoundedText, LongTextIsReadByRangeShortTextByValue)
{
    sim().setAttribute(
        QStringLiteral("short"), QStringLiteral("AXValue"), AXValue::fromString(QString(25'000, u'x')));
    const std::optional<QString> text
        = stringForRange(ax(), element(QStringLiteral("short")), 25'000, 20'000);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->size(), 20'000);
    const auto ranged = sim().callLog().calls(Operation::copyParameterizedAttributeValue);
    ASSERT_EQ(ranged.size(), 1u);
    EXPECT_EQ(ranged[0].argument, AXValue::fromRange({ 0, 20'000 }));
    EXPECT_EQ(sim().callLog().calls(Operation::copyAttributeValue).size(), 0u);
}

TEST_F(BoundedText, ShortTextComesWholeAndEmptyTextIsNothing)
{
    EXPECT_EQ(
        stringForRange(ax(), element(QStringLiteral("short")), 100, 20'000), QStringLiteral("short text"));
    EXPECT_EQ(sim().callLog().calls(Operation::copyParameterizedAttributeValue).size(), 0u);
    EXPECT_EQ(
        stringForRange(ax(), element(QStringLiteral("short")), std::nullopt, 5), QStringLiteral("short"));
    EXPECT_EQ(stringForRange(ax(), element(QStringLiteral("empty")), 0, 20'000), std::nullopt);
    EXPECT_EQ(stringForRange(ax(), element(QStringLiteral("none")), std::nullopt, 20'000), std::nullopt);
}

TEST_F(BoundedText, AFailedRangeReadFallsBackToTheValueCutByCharacters)
{
    sim().setParameterizedHandler(QStringLiteral("short"), QStringLiteral("AXStringForRange"),
        [](const AXValue&) -> AXResult<AXValue> { return AXError::cannotComplete; });
    // Three user-perceived characters, the second one a flag of four UTF-16 units.
    sim().setAttribute(QStringLiteral("short"), QStringLiteral("AXValue"),
        AXValue::fromString(QStringLiteral("a\U0001F1E9\U0001F1EAb")));
    EXPECT_EQ(stringForRange(ax(), element(QStringLiteral("short")), 6, 2),
        QStringLiteral("a\U0001F1E9\U0001F1EA"));
}

} // namespace
} // namespace plim::AccessibilityTarget
