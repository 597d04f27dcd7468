/*
 * Checks captureTree(), which reads an element and what lies below it into a tree of AXTreeNode.
 * Most tests go through the fixture's capture(), which supplies a fresh node budget and the
 * current m_deadline, and then compare the tree and the simulated call log. Two kinds of omission
 * are kept apart: running out of budget or time marks a node as truncated, while hidden elements,
 * unreadable children, the depth limit and repeated elements leave no mark. A line source, when
 * given, can stand in for the text of an element.
 */
#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityTreeCapture.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;
using test::ScriptedLineSource;
using Operation = sim::SimAccessibilityCall::Operation;

class TreeCapture : public AccessibilityFixture {
protected:
    TreeCapture()
    {
        // The frames matter to the clip test: the scroll area spans y 100 to 300, so "visible" at
        // 150 lies inside it and "away" at 400 outside, while "tiny" has no size at all.
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow title="Win" frame=0,0,800,600 #win
    AXScrollArea frame=0,100,800,200 #scroll
      AXStaticText value="visible" frame=10,150,100,20 #visible
      AXStaticText value="scrolled away" frame=10,400,100,20 #away
      AXGroup frame=10,400,0,0 #tiny
      AXGroup frame=10,400,100,20 hidden #hidden
        AXStaticText value="inside hidden" frame=10,400,100,20 #insideHidden
    AXTextField:AXSecureTextField title="Password" value="hunter2" frame=10,20,200,20 #password
    AXSlider frame=10,50,200,20 AXValue=0.25 AXMaxValue=1 AXValueDescription="25%" #slider
    AXLink desc="Home" AXURL="https://example.com/home" selected frame=10,80,50,20 #link
    AXGroup AXChildren=err(-25212) frame=700,0,10,10 #noChildren
)"));
        // Measured on the simulated clock, so real time plays no part. Calls that cost virtual
        // time use it up, and the tests that need a tighter limit set it again before they
        // capture.
        m_deadline = m_platform.clock().now().addingSeconds(5);
    }

    // The budget lives only for this call, so captures in one test do not use up each other's
    // nodes. A test that needs the remaining count, or its own handle, calls captureTree()
    // directly.
    std::optional<AXTreeNode> capture(const QString& name, std::optional<Rect> clip = std::nullopt,
        int budget = 1000, const LineNodeSource* lines = nullptr, int depth = 0)
    {
        NodeBudget nodes(budget);
        return captureTree(ax(), m_platform.clock(), element(name), clip, depth, nodes, m_deadline, lines);
    }

    // Gives one word for each node: its value, else its title, else its role. The password field
    // therefore shows as "Password" only while its value is absent, and the link shows as "AXLink"
    // because its "Home" is a label, not a title.
    static QStringList titlesAndValues(const AXTreeNode& root)
    {
        QStringList out;
        for (const AXTreeNode& node : root.allNodes()) {
            out.append(node.value.value_or(node.title.value_or(node.role.value_or(QStringLiteral("?")))));
        }
        return out;
    }

    Date m_deadline;
};

TEST_F(TreeCapture, ReadsEachElementWithOneRequestIntoTheTree)
{
    const std::optional<AXTreeNode> link = capture(QStringLiteral("link"));
    ASSERT_TRUE(link.has_value());
    AXTreeNode expected;
    expected.role = QStringLiteral("AXLink");
    expected.label = QStringLiteral("Home");
    expected.url = QUrl(QStringLiteral("https://example.com/home"));
    expected.frame = Rect(10, 80, 50, 20);
    expected.selected = true;
    // The whole node is compared, so fields not set above, such as title and value, must be empty
    // too.
    EXPECT_EQ(*link, expected);
    const auto calls = sim().callLog().callsOn(QStringLiteral("link"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, Operation::copyMultipleAttributeValues);
    EXPECT_EQ(calls[0].attributes.size(), 13);

    const std::optional<AXTreeNode> window = capture(QStringLiteral("win"));
    ASSERT_TRUE(window.has_value());
    // Nine nodes: the hidden group and the text inside it are missing, and the check below shows
    // that this does not count as truncation.
    EXPECT_EQ(titlesAndValues(*window),
        (QStringList { "Win", "AXScrollArea", "visible", "scrolled away", "AXGroup", "Password", "AXSlider",
            "AXLink", "AXGroup" }));
    EXPECT_FALSE(window->containsTruncated());
}

TEST_F(TreeCapture, SlidersGiveTheirNumberAndMaximum)
{
    const std::optional<AXTreeNode> slider = capture(QStringLiteral("slider"));
    ASSERT_TRUE(slider.has_value());
    EXPECT_EQ(slider->number, 0.25);
    EXPECT_EQ(slider->maxValue, 1.0);
    EXPECT_EQ(slider->valueDescription, QStringLiteral("25%"));
    // A numeric AXValue goes to number and is not repeated as text.
    EXPECT_FALSE(slider->value.has_value());

    // With text in AXValue the slider has no number, and then the maximum is dropped as well,
    // though the application still has one. The text is not kept as the value either.
    sim().setAttribute(
        QStringLiteral("slider"), QStringLiteral("AXValue"), AXValue::fromString(QStringLiteral("half")));
    const std::optional<AXTreeNode> textual = capture(QStringLiteral("slider"));
    EXPECT_FALSE(textual->number.has_value());
    EXPECT_FALSE(textual->maxValue.has_value());
    EXPECT_FALSE(textual->value.has_value());
}

TEST_F(TreeCapture, APasswordFieldKeepsRoleFrameAndTitleButNoValue)
{
    ScriptedLineSource lines(sim());
    // The source has an answer ready for the field, so asking it would show up both in asked() and
    // as a child node.
    lines.answer(QStringLiteral("password"), std::vector<AXTreeNode> { AXTreeNode {} });
    const std::optional<AXTreeNode> password = capture(QStringLiteral("password"), std::nullopt, 10, &lines);
    ASSERT_TRUE(password.has_value());
    EXPECT_EQ(password->role, QStringLiteral("AXTextField"));
    EXPECT_EQ(password->title, QStringLiteral("Password"));
    EXPECT_EQ(password->frame, Rect(10, 20, 200, 20));
    EXPECT_FALSE(password->value.has_value());
    EXPECT_TRUE(password->children.empty());
    EXPECT_TRUE(lines.asked().isEmpty());
    // A single call in all: no further request follows for the text.
    EXPECT_EQ(sim().callLog().callsOn(QStringLiteral("password")).size(), 1u);
}

TEST_F(TreeCapture, LongTextIsCutAndShortTextComesWhole)
{
    sim().setAttribute(
        QStringLiteral("visible"), QStringLiteral("AXValue"), AXValue::fromString(QString(30'000, u'a')));
    // 30,000 characters come back as 20,000. The cut is made by asking the application for the
    // range from 0 with length 20,000, as the logged argument shows.
    EXPECT_EQ(capture(QStringLiteral("visible"))->value->size(), 20'000);
    EXPECT_EQ(sim().callLog().calls(Operation::copyParameterizedAttributeValue).back().argument,
        AXValue::fromRange({ 0, 20'000 }));
    sim().setAttribute(
        QStringLiteral("visible"), QStringLiteral("AXValue"), AXValue::fromString(QString(15'000, u'b')));
    EXPECT_EQ(capture(QStringLiteral("visible"))->value, QString(15'000, u'b'));
    sim().setAttribute(QStringLiteral("visible"), QStringLiteral("AXValue"), AXValue::fromString(QString()));
    // Empty text gives no value at all, not an empty string.
    EXPECT_FALSE(capture(QStringLiteral("visible"))->value.has_value());
}

TEST_F(TreeCapture, TheBudgetBoundsTheCaptureAndMarksWhatWasLeft)
{
    // With no budget the application is not even asked.
    EXPECT_FALSE(capture(QStringLiteral("win"), std::nullopt, 0).has_value());
    EXPECT_EQ(sim().callLog().elementCallCount(), 0u);

    const std::optional<AXTreeNode> one = capture(QStringLiteral("win"), std::nullopt, 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_TRUE(one->children.empty());
    EXPECT_TRUE(one->truncated);

    const std::optional<AXTreeNode> leaf = capture(QStringLiteral("link"), std::nullopt, 1);
    // Spending the last node on an element without children is no truncation, since nothing was
    // left behind.
    EXPECT_FALSE(leaf->truncated);

    // Window, scroll area and its first child: the scroll area gave up its other children.
    const std::optional<AXTreeNode> three = capture(QStringLiteral("win"), std::nullopt, 3);
    ASSERT_EQ(three->children.size(), 1u);
    // The window is marked for its own unread children, in addition to the scroll area for its
    // two.
    EXPECT_TRUE(three->truncated);
    EXPECT_TRUE(three->children[0].truncated);
    EXPECT_TRUE(three->containsTruncated());
}

TEST_F(TreeCapture, TheDeadlineBoundsTheCapture)
{
    // A deadline equal to the present moment already counts as passed.
    m_deadline = m_platform.clock().now();
    EXPECT_FALSE(capture(QStringLiteral("win")).has_value());

    // Each call takes 0.1 s of virtual time; after three elements the time is up.
    sim().setCallCost(100, 0.1);
    // Reads can start at 0, 0.1 and 0.2 s; at 0.3 s the time is over. The full tree has nine
    // nodes, so fewer must come back.
    m_deadline = m_platform.clock().now().addingSeconds(0.25);
    const std::optional<AXTreeNode> window = capture(QStringLiteral("win"));
    ASSERT_TRUE(window.has_value());
    EXPECT_TRUE(window->containsTruncated());
    EXPECT_LT(window->allNodes().size(), 9u);
}

TEST_F(TreeCapture, AHungApplicationGivesNothingWithinItsTimeOut)
{
    sim().setHung(100, true);
    AXUIElement win = element(QStringLiteral("win"));
    // The time-out is set on the handle, so this test passes its own handle instead of a name.
    win.setMessagingTimeout(0.25);
    const double start = m_platform.clock().uptime();
    NodeBudget nodes(100);
    EXPECT_FALSE(
        captureTree(ax(), m_platform.clock(), win, std::nullopt, 0, nodes, m_deadline, nullptr).has_value());
    // The clock moves by exactly one time-out. A retry, or an attempt at the children, would make
    // it 0.5 s or more.
    EXPECT_NEAR(m_platform.clock().uptime() - start, 0.25, 1e-9);
}

TEST_F(TreeCapture, TheClipLeavesOutWhatLiesOutsideButNotTheTopOrTinyElements)
{
    const Rect clip(0, 0, 800, 300);
    const std::optional<AXTreeNode> window = capture(QStringLiteral("win"), clip);
    ASSERT_TRUE(window.has_value());
    // The scroll area one level down cuts its children's clip to its frame: "away" is out,
    // "tiny" stays because it is smaller than 1 x 1.
    EXPECT_EQ(titlesAndValues(*window),
        (QStringList {
            "Win", "AXScrollArea", "visible", "AXGroup", "Password", "AXSlider", "AXLink", "AXGroup" }));

    // At depth 0 the scroll area's children meet only the given clip.
    const std::optional<AXTreeNode> scroll = capture(QStringLiteral("scroll"), Rect(0, 0, 800, 1000));
    EXPECT_EQ(
        titlesAndValues(*scroll), (QStringList { "AXScrollArea", "visible", "scrolled away", "AXGroup" }));

    // The element passed in is never left out by the clip.
    EXPECT_TRUE(capture(QStringLiteral("away"), Rect(0, 0, 5, 5)).has_value());
    // Same element and clip, but at depth 1 the exemption for the top no longer holds.
    EXPECT_FALSE(capture(QStringLiteral("away"), Rect(0, 0, 5, 5), 10, nullptr, 1).has_value());
}

TEST_F(TreeCapture, HiddenElementsAreLeftOutWithTheirSubtree)
{
    // Unlike the clip, being hidden excludes even the element passed in.
    EXPECT_FALSE(capture(QStringLiteral("hidden")).has_value());
    EXPECT_FALSE(asked(QStringLiteral("insideHidden")).contains(QStringLiteral("AXRole")));
}

TEST_F(TreeCapture, ChildrenThatCannotBeReadAreNotATruncation)
{
    const std::optional<AXTreeNode> group = capture(QStringLiteral("noChildren"));
    ASSERT_TRUE(group.has_value());
    EXPECT_TRUE(group->children.empty());
    // An error in answer to AXChildren is treated as having no children; the mark is kept for what
    // the budget or the deadline cut off.
    EXPECT_FALSE(group->truncated);
}

TEST_F(TreeCapture, LinesReplaceTheValueAddressAndChildrenOfTextElements)
{
    ScriptedLineSource lines(sim());
    AXTreeNode line;
    line.role = QStringLiteral("AXStaticText");
    line.subrole = QStringLiteral("PlimTextLine");
    line.value = QStringLiteral("first line");
    line.frame = Rect(10, 150, 60, 10);
    lines.answer(QStringLiteral("visible"), std::vector { line });
    // An empty list is still an answer: the link counts as read by line and loses its address,
    // unlike "away", for which the source has no answer.
    lines.answer(QStringLiteral("link"), std::vector<AXTreeNode> {});
    const std::optional<AXTreeNode> window = capture(QStringLiteral("win"), std::nullopt, 1000, &lines);
    ASSERT_TRUE(window.has_value());

    const AXTreeNode& visible = window->children[0].children[0];
    EXPECT_EQ(visible.children, std::vector { line });
    EXPECT_FALSE(visible.value.has_value());
    // The lines carry the text, so the value is not requested a second time.
    EXPECT_FALSE(asked(QStringLiteral("visible")).contains(QStringLiteral("AXValue")));

    // The window's children are the scroll area, the password field, the slider, the link and the
    // last group, so the link is found at index 3.
    const AXTreeNode& link = window->children.back().role == QStringLiteral("AXLink")
        ? window->children.back()
        : window->children[3];
    EXPECT_EQ(link.role, QStringLiteral("AXLink"));
    EXPECT_FALSE(link.url.has_value());
    EXPECT_TRUE(link.children.empty());

    // Elements the source cannot read by line are captured as usual.
    EXPECT_EQ(window->children[0].children[1].value, QStringLiteral("scrolled away"));
    EXPECT_TRUE(lines.asked().contains(QStringLiteral("away")));
    EXPECT_FALSE(lines.asked().contains(QStringLiteral("password")));
}

TEST_F(TreeCapture, LinesCutShortByTheDeadlineLeaveTheTextUnreadAndTheNodeTruncated)
{
    ScriptedLineSource lines(sim());
    // Each call takes 0.1 s: the scroll area is read by 0.1 s and the text by 0.2 s, and the time
    // is up when the text's lines are asked for (the source gives none then).
    sim().setCallCost(100, 0.1);
    m_deadline = m_platform.clock().now().addingSeconds(0.15);
    const std::optional<AXTreeNode> scroll = capture(QStringLiteral("scroll"), std::nullopt, 1000, &lines);
    ASSERT_TRUE(scroll.has_value());
    ASSERT_FALSE(scroll->children.empty());
    const AXTreeNode& visible = scroll->children[0];
    EXPECT_EQ(visible.value, std::nullopt);
    // Lines missing for lack of time must not look like an element that cannot be read by line:
    // the node is marked, and the capture does not fall back to AXValue.
    EXPECT_TRUE(visible.truncated);
    EXPECT_FALSE(asked(QStringLiteral("visible")).contains(QStringLiteral("AXValue")));
}

TEST(TreeCaptureDepth, ATreeDeeperThan48LevelsEndsAtDepth47WithoutTruncation)
{
    sim::SimPlatform platform;
    QString description = QStringLiteral("app pid=7\n");
    // One more space of indent on each line nests the groups, g0 down to g59.
    for (int level = 0; level < 60; ++level) {
        description += QString(level + 1, u' ') + QStringLiteral("AXGroup #g%1\n").arg(level);
    }
    platform.accessibility().load(description);
    NodeBudget nodes(1000);
    const std::optional<AXTreeNode> root = captureTree(platform.accessibility(), platform.clock(),
        platform.accessibility().element(QStringLiteral("g0")), std::nullopt, 0, nodes,
        platform.clock().now().addingSeconds(5), nullptr);
    ASSERT_TRUE(root.has_value());
    // Depths 0 to 47 are captured, g0 to g47, and the next group is never called. The node budget
    // of 1000 is far from spent, so depth alone ends the walk.
    EXPECT_EQ(root->allNodes().size(), 48u);
    EXPECT_FALSE(root->containsTruncated());
    EXPECT_TRUE(platform.accessibility().callLog().callsOn(QStringLiteral("g48")).empty());
}

TEST(TreeCaptureCycles, ChildrenThatLeadBackUpAreCapturedOnce)
{
    sim::SimPlatform platform;
    // The children of "b" are its two ancestors and itself. If repeats were followed, only the
    // depth, the budget or the deadline would end the walk.
    platform.accessibility().load(QStringLiteral(R"(
app pid=7
  AXWindow frame=0,0,100,100 #top
    AXGroup frame=0,0,50,50 #a
      AXGroup frame=0,0,10,10 AXChildren=[@top @a @b] #b
)"));
    NodeBudget nodes(6000);
    const std::optional<AXTreeNode> root = captureTree(platform.accessibility(), platform.clock(),
        platform.accessibility().element(QStringLiteral("top")), std::nullopt, 0, nodes,
        platform.clock().now().addingSeconds(5), nullptr);
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->allNodes().size(), 3u);
    EXPECT_FALSE(root->containsTruncated());
    // Repeated elements cost nothing: three nodes are captured and 5997 remain.
    EXPECT_EQ(nodes.remaining, 6000 - 3);
}

} // namespace
} // namespace plim::AccessibilityTarget
