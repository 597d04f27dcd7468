// The hit test's way down by the children's own frames, where a toolkit answers nothing: put to a
// tree of the simulated desktop shaped like the notebooks GTK shows on the bus. A page there is
// the child of its tab: GTK 3's page answers the frame of its tab only, a page whose tab is
// hidden (gedit with one document) answers no frame at all, and the pages not chosen lie far off
// screen without showing.
#include "platform/linux/AtspiChildAtPoint.h"

#include "platform/sim/SimAccessibility.h"
#include "platform/sim/SimClock.h"
#include "platform/sim/SimWorkspace.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace plim {
namespace {

const QString desktop = QStringLiteral(R"(
app pid=100 #app
  AXWindow frame=0,0,800,600 #window
    AXGroup frame=0,0,800,600 #box
      AXList frame=0,0,200,600 #sidebar
        AXStaticText value="Demo" frame=0,0,200,20 #row
      AXTabGroup frame=200,0,600,600 #notebook
        AXRadioButton:AXTabButton title="Info" frame=220,4,50,30 selected #infoTab
          AXScrollArea frame=200,40,600,560 #infoPage
            AXTextArea value="About the demo" frame=200,40,600,560 #description
        AXRadioButton:AXTabButton title="Source" frame=300,4,60,30 #sourceTab
          AXScrollArea frame=-2147483648,-2147483648,600,560 hidden #sourcePage
            AXTextArea value="int main" frame=-2147483648,-2147483648,600,560 hidden #source
app pid=200 #editor
  AXWindow frame=0,0,800,600 #editorWindow
    AXTabGroup frame=0,40,800,560 #documents
      AXRadioButton:AXTabButton title="notes.txt" frame=-1,-1,-1,-1 selected #onlyPage
        AXScrollArea frame=0,40,800,560 #editorPage
          AXTextArea value="notes" frame=0,40,800,560 #editorText
app pid=300 #overlap
  AXWindow frame=0,0,800,600 #overlapWindow
    AXTabGroup frame=0,0,800,600 #overlapNotebook
      AXRadioButton:AXTabButton title="First" frame=10,4,50,30 selected #firstTab
        AXTextArea value="first" frame=0,40,800,560 #firstText
      AXRadioButton:AXTabButton title="Second" frame=70,4,50,30 #secondTab
        AXTextArea value="second" frame=0,40,800,560 #secondText
app pid=400 #plain
  AXWindow frame=0,0,800,600 #plainWindow
    AXGroup frame=0,0,800,600 #panel
      AXButton title="Tool" frame=10,10,40,40 #tool
        AXStaticText value="far" frame=400,300,40,40 #stray
)");

// The simulated tree as the search asks it, noting what it asks of whom.
class SimTree {
public:
    using Node = AXUIElement;

    explicit SimTree(sim::SimAccessibility& ax)
        : m_ax(ax)
    {
    }

    std::optional<std::vector<Node>> children(const Node& node)
    {
        note(QStringLiteral("children"), node);
        const AXResult<AXValue> value = m_ax.copyAttributeValue(node, QStringLiteral("AXChildren"));
        if (!value.ok() || !value->asList()) {
            return std::nullopt;
        }
        std::vector<Node> children;
        for (const AXValue& child : *value->asList()) {
            if (const std::optional<AXUIElement> element = child.asElement()) {
                children.push_back(*element);
            }
        }
        return children;
    }

    std::optional<Rect> frame(const Node& node)
    {
        note(QStringLiteral("frame"), node);
        const AXResult<AXValue> origin = m_ax.copyAttributeValue(node, QStringLiteral("AXPosition"));
        const AXResult<AXValue> size = m_ax.copyAttributeValue(node, QStringLiteral("AXSize"));
        if (!origin.ok() || !size.ok() || !origin->asPoint() || !size->asSize() || size->asSize()->width <= 0
            || size->asSize()->height <= 0) {
            return std::nullopt;
        }
        return Rect(*origin->asPoint(), *size->asSize());
    }

    bool showing(const Node& node)
    {
        note(QStringLiteral("showing"), node);
        return !flag(node, QStringLiteral("AXHidden"));
    }

    bool selected(const Node& node)
    {
        note(QStringLiteral("selected"), node);
        return flag(node, QStringLiteral("AXSelected"));
    }

    // The bus's "page tab" reads as a tab button.
    bool pageTab(const Node& node)
    {
        const AXResult<AXValue> subrole = m_ax.copyAttributeValue(node, QStringLiteral("AXSubrole"));
        return subrole.ok() && subrole->asString() == QStringLiteral("AXTabButton");
    }

    QStringList asked;

private:
    bool flag(const Node& node, const QString& attribute)
    {
        const AXResult<AXValue> value = m_ax.copyAttributeValue(node, attribute);
        return value.ok() && value->asBool() == true;
    }

    void note(const QString& what, const Node& node) { asked.push_back(what + u' ' + m_ax.nameOf(node)); }

    sim::SimAccessibility& m_ax;
};

class AtspiChildAtPointTest : public ::testing::Test {
protected:
    AtspiChildAtPointTest() { m_ax.load(desktop); }

    // Down from `start` as the hit test goes where the toolkit answers nothing at any level: the
    // name of the deepest object reached.
    std::string descend(const char* start, Point point)
    {
        AtspiChildAtPoint<SimTree> search(m_tree, point);
        AXUIElement current = m_ax.element(QString::fromUtf8(start));
        for (int level = 0; level < 32; ++level) {
            const std::optional<AXUIElement> next = search.below(current, 2);
            if (!next) {
                break;
            }
            current = *next;
        }
        return m_ax.nameOf(current).toStdString();
    }

    sim::SimClock m_clock;
    sim::SimWorkspace m_workspace;
    sim::SimAccessibility m_ax { m_clock, m_workspace };
    SimTree m_tree { m_ax };
};

TEST_F(AtspiChildAtPointTest, ReachesWhatLiesUnderThePoint)
{
    struct Case {
        const char* what;
        const char* start;
        Point point;
        const char* reached;
    };
    const Case cases[] = {
        { "a child by its own frame", "window", { 50, 10 }, "row" },
        { "the tab itself", "window", { 240, 20 }, "infoTab" },
        { "the chosen page's text, beside its tab", "window", { 500, 300 }, "description" },
        { "the tab strip beside the tabs", "window", { 600, 20 }, "notebook" },
        { "a page whose tab is hidden", "editorWindow", { 400, 300 }, "editorText" },
        { "of overlapping pages, the chosen one", "overlapWindow", { 400, 300 }, "firstText" },
        // Only a notebook's page lends its frame to what lies beside it.
        { "a button's child away from the button", "plainWindow", { 420, 320 }, "panel" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(descend(c.start, c.point), c.reached) << c.what;
    }
}

TEST_F(AtspiChildAtPointTest, APageBesideItsTabIsLookedIntoOnlyWhenChosen)
{
    EXPECT_EQ(descend("notebook", { 500, 300 }), "description");
    // The page not chosen lies off screen: not even its children are asked for.
    EXPECT_FALSE(m_tree.asked.contains(QStringLiteral("children sourceTab"))) << m_tree.asked.join(u',').toStdString();
    // Over the tab strip, nothing is there to find, and the pages' contents are not read.
    m_tree.asked.clear();
    EXPECT_EQ(descend("notebook", { 600, 20 }), "notebook");
    EXPECT_FALSE(m_tree.asked.contains(QStringLiteral("children sourceTab"))) << m_tree.asked.join(u',').toStdString();
}

} // namespace
} // namespace plim
