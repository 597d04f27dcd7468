#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;
using Operation = sim::SimAccessibilityCall::Operation;

class Structure : public AccessibilityFixture {
protected:
    Structure()
    {
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow title="Win" frame=0,0,800,600 #win
    AXGroup frame=0,0,800,600 #content
      AXLink frame=10,10,100,20 #link
        AXStaticText value="Go" frame=10,10,30,20 #linkText
      AXButton frame=10,40,100,20 #bareButton
        AXGroup frame=10,40,10,10 #inBareButton
      AXGroup title="Titled" frame=10,70,200,100 #titled
        AXGroup frame=10,70,100,50 #untitled
          AXGroup frame=10,70,50,50 #deep
          AXImage frame=60,70,20,20 #image
      AXTextField:AXSecureTextField value="hunter2" frame=10,200,200,20 #password
        AXGroup frame=10,200,20,20 #inPassword
      AXSecureTextField value="hunter2" frame=10,230,200,20 #passwordRole
      AXStaticText value="  " desc="Caption" frame=10,260,100,20 #described
      AXStaticText value="plain" frame=10,290,100,20 #plainText
      AXStaticText:AXSecureTextField value="hunter2" frame=10,320,100,20 #secureText
      AXGroup frame=10,350,100,100 batchfail=AXChildren #bigList
        AXStaticText value="one" frame=10,350,100,20 #one
        AXStaticText value="two" frame=10,370,100,20 #two
      AXGroup frame=10,450,100,100 #below
        AXGroup frame=10,450,100,100 #level1
          AXGroup frame=10,450,100,100 #level2
            AXStaticText value="found" frame=10,450,100,20 #found
      AXGroup frame=10,560,10,10 AXChildren=[@loopBack] #loop
        AXGroup frame=10,560,10,10 #loopBack
    AXWebArea frame=0,0,800,600 #web
      AXGroup frame=0,0,10,10 #inWeb
        AXStaticText frame=0,0,10,10 #emptyInWeb
)"));
        // A circle: loopBack's children lead back to loop.
        sim().setAttribute(QStringLiteral("loopBack"), QStringLiteral("AXChildren"),
            AXValue::fromList({ AXValue::fromElement(element(QStringLiteral("loop"))) }));
    }

    QString described(const char* name)
    {
        return nameOf(describedTarget(ax(), element(QString::fromUtf8(name))));
    }
};

TEST_F(Structure, AncestorExaminesAtMostTheLimit)
{
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("deep")), QStringLiteral("AXWindow"), 64)),
        QStringLiteral("win"));
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("deep")), QStringLiteral("AXWindow"), 3)),
        QStringLiteral("(none)"));
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("win")), QStringLiteral("AXWindow"), 1)),
        QStringLiteral("win"));
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("deep")), QStringLiteral("AXGroup"), 1)),
        QStringLiteral("deep"));
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("content")), QStringLiteral("AXWindow"), 1)),
        QStringLiteral("(none)"));
    sim().callLog().clear();
    EXPECT_EQ(nameOf(ancestor(ax(), element(QStringLiteral("deep")), QStringLiteral("AXGroup"), 0)),
        QStringLiteral("(none)"));
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);
}

TEST_F(Structure, WindowIsTheElementItsWindowAttributeOrAnAncestor)
{
    EXPECT_EQ(nameOf(window(ax(), element(QStringLiteral("win")))), QStringLiteral("win"));
    EXPECT_EQ(nameOf(window(ax(), element(QStringLiteral("deep")))), QStringLiteral("win"));
    sim().setAttribute(
        QStringLiteral("deep"), QStringLiteral("AXWindow"), AXValue::fromString(QStringLiteral("no")));
    EXPECT_EQ(nameOf(window(ax(), element(QStringLiteral("deep")))), QStringLiteral("win"));
    EXPECT_EQ(nameOf(window(ax(), element(QStringLiteral("app")))), QStringLiteral("(none)"));
}

TEST_F(Structure, ChildrenFailingInTheBatchAreReadByCountAndRange)
{
    const std::optional<Probe> probed = probe(ax(), element(QStringLiteral("bigList")));
    ASSERT_TRUE(probed.has_value());
    EXPECT_EQ(
        probed->children, (std::vector { element(QStringLiteral("one")), element(QStringLiteral("two")) }));
    const auto calls = sim().callLog().callsOn(QStringLiteral("bigList"));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].operation, Operation::attributeValueCount);
    EXPECT_EQ(calls[2].operation, Operation::copyAttributeValues);
    EXPECT_EQ(calls[2].argument, AXValue::fromRange({ 0, 2 }));

    // Any other error, and answers of other kinds, give no children.
    EXPECT_TRUE(
        children(ax(), AXValue::fromError(AXError::noValue), element(QStringLiteral("bigList"))).empty());
    EXPECT_TRUE(
        children(ax(), AXValue::fromString(QStringLiteral("x")), element(QStringLiteral("bigList"))).empty());
    EXPECT_TRUE(children(ax(), std::nullopt, element(QStringLiteral("bigList"))).empty());
    EXPECT_EQ(children(ax(),
                  AXValue::fromList(
                      { AXValue::fromNumber(1), AXValue::fromElement(element(QStringLiteral("one"))) }),
                  element(QStringLiteral("bigList"))),
        std::vector { element(QStringLiteral("one")) });
}

TEST_F(Structure, ProbeReadsSevenAttributesInOneRequest)
{
    const std::optional<Probe> link = probe(ax(), element(QStringLiteral("link")));
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->role, QStringLiteral("AXLink"));
    EXPECT_FALSE(link->ownText);
    EXPECT_FALSE(link->hasTitle);
    EXPECT_EQ(link->frame, Rect(10, 10, 100, 20));
    EXPECT_EQ(link->children, std::vector { element(QStringLiteral("linkText")) });
    EXPECT_EQ(sim().callLog().callsOn(QStringLiteral("link")).size(), 1u);

    EXPECT_TRUE(probe(ax(), element(QStringLiteral("plainText")))->ownText);
    EXPECT_TRUE(probe(ax(), element(QStringLiteral("described")))->ownText);
    EXPECT_TRUE(probe(ax(), element(QStringLiteral("titled")))->hasTitle);
    EXPECT_FALSE(probe(ax(), element(QStringLiteral("secureText")))->ownText);
    EXPECT_FALSE(asked(QStringLiteral("secureText")).contains(QStringLiteral("AXValue")));
}

TEST_F(Structure, ProbeNeedsExactlySevenAnswers)
{
    sim().setBatchHook(QStringLiteral("link"), [](std::vector<AXValue>& answers) { answers.pop_back(); });
    EXPECT_EQ(probe(ax(), element(QStringLiteral("link"))), std::nullopt);
    sim().invalidate(QStringLiteral("plainText"));
    EXPECT_EQ(probe(ax(), element(QStringLiteral("plainText"))), std::nullopt);
}

TEST_F(Structure, AStartingProbeAsksAContainerOnlyForItsRoleAndChildren)
{
    struct Case {
        const char* element;
        QStringList asked;
    };
    const QStringList structure { QStringLiteral("AXRole"), QStringLiteral("AXChildren") };
    const Case cases[] = {
        { "win", structure },
        { "web", structure },
        // Anything else gets the whole probe, whatever the first request told.
        { "titled", structure + probeAttributes() },
        { "plainText", structure + probeAttributes() + QStringList { QStringLiteral("AXValue") } },
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.element);
        sim().callLog().clear();
        const std::optional<Probe> started = probeStart(ax(), element(name));
        ASSERT_TRUE(started.has_value()) << c.element;
        QStringList expected = c.asked;
        expected.removeDuplicates();
        EXPECT_EQ(asked(name), expected) << c.element;
        const std::optional<Probe> whole = probe(ax(), element(name));
        EXPECT_EQ(started->role, whole->role) << c.element;
        EXPECT_EQ(started->children, whole->children) << c.element;
        if (c.asked != structure) {
            EXPECT_EQ(started, whole) << c.element;
        }
    }
    sim().invalidate(QStringLiteral("win"));
    EXPECT_EQ(probeStart(ax(), element(QStringLiteral("win"))), std::nullopt);
}

TEST_F(Structure, TextBelowIsABoundedBreadthFirstSearch)
{
    // "found" is the third element probed below "below".
    EXPECT_TRUE(hasTextBelow(ax(), element(QStringLiteral("below")), 3));
    EXPECT_FALSE(hasTextBelow(ax(), element(QStringLiteral("below")), 2));
    EXPECT_FALSE(hasTextBelow(ax(), element(QStringLiteral("found")), 60));
    EXPECT_TRUE(hasTextBelow(ax(), element(QStringLiteral("link")), 1));
    // An empty static text does not count, a link's text does.
    EXPECT_FALSE(hasTextBelow(ax(), element(QStringLiteral("inWeb")), 60));
}

TEST_F(Structure, SearchesBelowEndWhenChildrenLeadInACircle)
{
    sim().callLog().clear();
    EXPECT_FALSE(hasTextBelow(ax(), element(QStringLiteral("loop")), 1000));
    EXPECT_EQ(sim().callLog().callsOn(QStringLiteral("loopBack")).size(), 1u);
    EXPECT_EQ(sim().callLog().callsOn(QStringLiteral("loop")).size(), 1u);
}

TEST_F(Structure, OwnLabelNeverReadsAPasswordFieldsValue)
{
    EXPECT_TRUE(hasOwnLabel(ax(), element(QStringLiteral("titled"))));
    EXPECT_TRUE(hasOwnLabel(ax(), element(QStringLiteral("described"))));
    EXPECT_TRUE(hasOwnLabel(ax(), element(QStringLiteral("plainText"))));
    EXPECT_FALSE(hasOwnLabel(ax(), element(QStringLiteral("deep"))));
    EXPECT_FALSE(hasOwnLabel(ax(), element(QStringLiteral("password"))));
    EXPECT_FALSE(hasOwnLabel(ax(), element(QStringLiteral("passwordRole"))));
    EXPECT_FALSE(asked(QStringLiteral("password")).contains(QStringLiteral("AXValue")));
    EXPECT_FALSE(asked(QStringLiteral("passwordRole")).contains(QStringLiteral("AXValue")));
}

TEST_F(Structure, DescribedTargetPicksTheElementThatExplainsTheHit)
{
    EXPECT_EQ(described("linkText"), QStringLiteral("link")); // static text inside a link
    EXPECT_EQ(described("deep"), QStringLiteral("titled")); // unlabelled group inside a titled group
    EXPECT_EQ(described("image"), QStringLiteral("image"));
    EXPECT_EQ(described("plainText"), QStringLiteral("plainText"));
    EXPECT_EQ(described("inBareButton"), QStringLiteral("inBareButton")); // an unlabelled button is not taken
    EXPECT_EQ(described("emptyInWeb"), QStringLiteral("emptyInWeb")); // the web area ends the climb
    EXPECT_EQ(described("win"), QStringLiteral("win"));
}

TEST_F(Structure, DescribedTargetPassesOverAPasswordFieldWithoutReadingIt)
{
    EXPECT_EQ(described("inPassword"), QStringLiteral("inPassword"));
    sim().setAttribute(
        QStringLiteral("content"), QStringLiteral("AXTitle"), AXValue::fromString(QStringLiteral("Form")));
    EXPECT_EQ(described("inPassword"), QStringLiteral("content"));
    EXPECT_FALSE(asked(QStringLiteral("password")).contains(QStringLiteral("AXValue")));
}

} // namespace
} // namespace plim::AccessibilityTarget
