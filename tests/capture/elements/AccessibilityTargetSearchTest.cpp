#include "capture/support/CaptureFixture.h"

#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTargetSearch.h"

namespace plim::AccessibilityTarget {
namespace {

using test::AccessibilityFixture;

class TargetSearch : public AccessibilityFixture {
protected:
    TargetSearch()
    {
        sim().load(QStringLiteral(R"(
app pid=100 #app
  AXWindow frame=0,0,800,600 #win
    AXWebArea frame=0,0,800,600 opaque #web
      AXGroup frame=0,0,400,300 #panel
        AXButton title="Buy" frame=10,10,100,40 #buy
        AXGroup frame=10,10,200,100 #card
          AXStaticText value="Price" frame=150,80,50,20 #price
      AXGroup frame=400,0,400,300 #emptyPanel
        AXGroup frame=400,0,200,200 #nothingHere
      AXGroup frame=0,300,400,300 #pair
        AXImage frame=50,350,40,40 #shallowImage
        AXGroup frame=50,350,40,40 #wrapper
          AXImage frame=50,350,40,40 #deepImage
      AXSplitGroup frame=400,300,400,300 #split
        AXScrollArea frame=400,300,400,300 #scrollInSplit
          AXGroup frame=400,300,100,100 #textless
            AXGroup frame=400,300,50,50 #textHolder
              AXGroup frame=400,300,20,20 AXChildren=[@textHolder] #circle
          AXGroup frame=400,300,300,300 #outer
            AXStaticText value="far" frame=650,550,10,10 #far
)"));
    }

    QString search(const char* name, Point point, int limit = 800)
    {
        const std::optional<Found> found = searchTarget(ax(), element(QString::fromUtf8(name)), limit, point);
        return found ? nameOf(found->element) + (found->isLeaf ? QStringLiteral(" leaf") : QString())
                + (found->childless ? QStringLiteral(" childless") : QString())
                     : QStringLiteral("(none)");
    }

    std::pair<QString, bool> describe(const char* name, Point point)
    {
        const Described result = describedElement(ax(), m_roleRules, element(QString::fromUtf8(name)), point);
        return { nameOf(result.element), result.settled };
    }
};

TEST_F(TargetSearch, TheSmallestLeafHoldingThePointWins)
{
    // The button and the larger card both hold the point: the button is smaller.
    EXPECT_EQ(search("web", { 20, 20 }), QStringLiteral("buy leaf childless"));
    // Of two leaves of equal area, the deeper one.
    EXPECT_EQ(search("web", { 60, 360 }), QStringLiteral("deepImage leaf childless"));
}

TEST_F(TargetSearch, ANonLeafQualifiesOnlyWithTextBelowIt)
{
    EXPECT_EQ(search("web", { 160, 90 }), QStringLiteral("price leaf childless"));
    EXPECT_EQ(search("web", { 155, 60 }), QStringLiteral("card"));
    EXPECT_EQ(search("web", { 450, 50 }), QStringLiteral("(none)"));
}

TEST_F(TargetSearch, ContainersAreWalkedButNeverChosen)
{
    EXPECT_EQ(search("split", { 655, 555 }), QStringLiteral("far leaf childless"));
    // Through a circle of groups without text, on to the group that has some below it.
    EXPECT_EQ(search("split", { 405, 305 }), QStringLiteral("outer"));
    EXPECT_EQ(search("web", { 900, 900 }), QStringLiteral("(none)"));
}

TEST_F(TargetSearch, WhatLiesAwayFromThePointIsAskedOnlyForItsFrame)
{
    sim().callLog().clear();
    EXPECT_EQ(search("web", { 20, 20 }), QStringLiteral("buy leaf childless"));
    const QStringList frameOnly { QStringLiteral("AXPosition"), QStringLiteral("AXSize") };
    for (const char* away : { "emptyPanel", "pair", "split" }) {
        EXPECT_EQ(asked(QString::fromUtf8(away)), frameOnly) << away;
    }
    EXPECT_EQ(asked(QStringLiteral("nothingHere")), QStringList {});
    // What holds the point is read whole: its text and its children.
    EXPECT_TRUE(asked(QStringLiteral("panel")).contains(QStringLiteral("AXChildren")));
    EXPECT_TRUE(asked(QStringLiteral("buy")).contains(QStringLiteral("AXTitle")));
}

TEST_F(TargetSearch, TheProbeLimitBoundsTheWalk)
{
    sim().callLog().clear();
    EXPECT_EQ(search("web", { 20, 20 }, 1), QStringLiteral("(none)"));
    EXPECT_EQ(asked(QStringLiteral("buy")), QStringList {});
}

TEST_F(TargetSearch, DescribedElementSearchesBelowContainersOnly)
{
    // A button is described as itself, with no search.
    EXPECT_EQ(describe("buy", { 20, 20 }), (std::pair { QStringLiteral("buy"), true }));
    // A hit on the opaque web area finds the button below it.
    EXPECT_EQ(describe("web", { 20, 20 }), (std::pair { QStringLiteral("buy"), true }));
    // A found leaf with children is not settled.
    sim().graft(QStringLiteral("buy"), QStringLiteral("AXImage frame=10,10,5,5"));
    EXPECT_EQ(describe("web", { 20, 20 }), (std::pair { QStringLiteral("buy"), false }));
    // A non-leaf found is kept as it is, unsettled.
    EXPECT_EQ(describe("web", { 155, 60 }), (std::pair { QStringLiteral("card"), false }));
    // Nothing found below the hit nor its window: the hit, unsettled.
    EXPECT_EQ(describe("nothingHere", { 450, 50 }), (std::pair { QStringLiteral("nothingHere"), false }));
}

TEST_F(TargetSearch, DescribedElementFallsBackToTheWindow)
{
    // The empty group does not hold the point where the search is made, its window does.
    EXPECT_EQ(describe("nothingHere", { 20, 20 }), (std::pair { QStringLiteral("buy"), true }));
}

// A word processor that paints its pages itself: below a menu bar and a tool bar, a pane holds
// the page and its ruler, surfaces that show no element. A chart on a canvas shows its labels.
class PaintedDocument : public AccessibilityFixture {
protected:
    PaintedDocument()
    {
        sim().load(QStringLiteral(R"(
app pid=200 #app
  AXWindow frame=0,0,800,600 #win
    AXGroup frame=0,0,800,600 #content
      AXMenuBar frame=0,0,800,20 #menus
        AXMenuItem title="File" frame=0,0,40,20 #file
      AXToolbar frame=0,20,800,40 #tools
        AXButton title="Bold" frame=0,20,40,40 #bold
      AXGroup frame=0,60,600,540 #pane
        AXGroup:AXCanvas frame=0,60,20,540 #ruler
        AXGroup:AXCanvas frame=20,60,580,540 #page
      AXGroup:AXCanvas frame=600,60,200,270 #chart
        AXStaticText value="Sales" frame=650,100,60,20 #sales
      AXGroup:AXCanvas title="Preview" frame=600,330,200,270 #preview
)"));
    }

    std::pair<QString, bool> describe(const char* name, Point point)
    {
        const Described result = describedElement(ax(), m_roleRules, element(QString::fromUtf8(name)), point);
        return { nameOf(result.element), result.settled };
    }
};

// What the user points at on a painted page is the page, which shares nothing: never the group
// around it, whose only text is the window's menus and tool bars. A canvas that holds elements
// is searched as any group is.
TEST_F(PaintedDocument, APaintedSurfaceStandsForWhatLiesUnderThePoint)
{
    struct Case {
        const char* what;
        const char* hit;
        Point point;
        std::pair<QString, bool> described;
    };
    const auto settled = [](const char* name) { return std::pair { QString::fromUtf8(name), true }; };
    const Case cases[] = {
        { "a paragraph on the page", "page", { 300, 300 }, settled("page") },
        { "a toolkit that answers only its window", "win", { 300, 300 }, settled("page") },
        { "the pane's group around the page", "pane", { 300, 300 }, settled("page") },
        { "the ruler beside the page", "win", { 10, 300 }, settled("ruler") },
        { "a label on a chart", "chart", { 660, 110 }, settled("sales") },
        { "a chart away from its label", "chart", { 620, 300 }, std::pair { QStringLiteral("chart"), false } },
        { "a named canvas", "preview", { 700, 400 }, settled("preview") },
    };
    for (const Case& row : cases) {
        EXPECT_EQ(describe(row.hit, row.point), row.described) << row.what;
    }
}

TEST_F(TargetSearch, DeepSearchIsNeededForContainersAndRolesWithoutText)
{
    test::ParserContainerRoles rules;
    const auto needs = [&](std::optional<QString> role, bool ownText) {
        return Probe { std::move(role), ownText, false, std::nullopt, {} }.needsDeepSearch(rules);
    };
    EXPECT_TRUE(needs(std::nullopt, true));
    EXPECT_TRUE(needs(QStringLiteral("AXWebArea"), true));
    EXPECT_FALSE(needs(QStringLiteral("AXGroup"), true));
    EXPECT_FALSE(needs(QStringLiteral("AXImage"), false));
    EXPECT_FALSE(needs(QStringLiteral("AXButton"), false));
    EXPECT_TRUE(needs(QStringLiteral("AXGroup"), false));
    EXPECT_TRUE(needs(QStringLiteral("AXUnknown"), false));
    EXPECT_TRUE(needs(QStringLiteral("AXTable"), false));
    EXPECT_FALSE(needs(QStringLiteral("AXCell"), false));
}

} // namespace
} // namespace plim::AccessibilityTarget
