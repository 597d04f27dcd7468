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
app pid=500 #browser
  AXWindow frame=0,0,800,600 #browserWindow
    AXTabGroup frame=0,0,800,600 #pages
      AXRadioButton:AXTabButton title="Info" frame=10,4,50,30 #tab1
        AXScrollArea frame=-2147483648,-2147483648,800,560 hidden #page1
          AXTextArea value="info" frame=-2147483648,-2147483648,800,560 hidden #text1
      AXRadioButton:AXTabButton title="Source" frame=70,4,50,30 #tab2
        AXScrollArea frame=-2147483648,-2147483648,800,560 hidden #page2
          AXTextArea value="source" frame=-2147483648,-2147483648,800,560 hidden #text2
      AXRadioButton:AXTabButton title="Notes" frame=130,4,50,30 selected #tab3
        AXScrollArea frame=0,40,800,560 #page3
          AXTextArea value="notes" frame=0,40,800,560 #text3
      AXRadioButton:AXTabButton title="Log" frame=190,4,50,30 #tab4
        AXScrollArea frame=-2147483648,-2147483648,800,560 hidden #page4
          AXTextArea value="log" frame=-2147483648,-2147483648,800,560 hidden #text4
app pid=600 #untold
  AXWindow frame=0,0,800,600 #untoldWindow
    AXTabGroup frame=0,0,800,600 #untoldNotebook
      AXRadioButton:AXTabButton title="First" frame=10,4,50,30 #untoldFirstTab
        AXTextArea value="first" frame=0,40,800,560 #untoldFirstText
      AXRadioButton:AXTabButton title="Second" frame=70,4,50,30 #untoldSecondTab
        AXTextArea value="second" frame=0,40,800,560 #untoldSecondText
app pid=700 #web
  AXWindow frame=0,0,800,600 #webWindow
    AXGroup frame=0,0,800,40 #webBar
    AXGroup frame=0,40,800,560 hidden #webHost
      AXGroup frame=0,40,800,560 hidden #webPlug
        AXScrollArea frame=0,40,800,560 hidden #webScroll
          AXWebArea frame=0,40,800,560 #webPage
            AXStaticText value="Morning tide" frame=10,60,780,20 #webParagraph
    AXGroup frame=0,40,800,560 hidden #stack
      AXGroup frame=0,40,800,560 hidden #stackPage
        AXStaticText value="not shown" frame=10,60,780,20 hidden #stackText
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

    // A notebook that offers a selection on the bus answers its chosen page here.
    std::optional<Node> chosen(const Node& node)
    {
        const AXResult<AXValue> value = m_ax.copyAttributeValue(node, QStringLiteral("AXSelectedChildren"));
        if (!value.ok() || !value->asList() || value->asList()->empty()) {
            return std::nullopt;
        }
        note(QStringLiteral("chosen"), node);
        return value->asList()->front().asElement();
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
    AtspiChildAtPointTest()
    {
        m_ax.load(desktop);
        // The notebooks that tell which page is chosen (the demo's and the overlapping one do not).
        tells(QStringLiteral("pages"), QStringLiteral("tab3"));
        tells(QStringLiteral("documents"), QStringLiteral("onlyPage"));
        // Its pages do not say which is chosen: the notebook's word alone tells.
        tells(QStringLiteral("untoldNotebook"), QStringLiteral("untoldFirstTab"));
    }

    void tells(const QString& notebook, const QString& page)
    {
        m_ax.setAttribute(notebook, QStringLiteral("AXSelectedChildren"),
            AXValue::fromList({ AXValue::fromElement(m_ax.element(page)) }));
    }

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
        { "the chosen page's text, its notebook telling", "browserWindow", { 400, 300 }, "text3" },
        { "the chosen page's tab, its notebook telling", "browserWindow", { 150, 20 }, "tab3" },
        { "another tab, its notebook telling", "browserWindow", { 80, 20 }, "tab2" },
        { "the tab strip, its notebook telling", "browserWindow", { 600, 20 }, "pages" },
        { "the page its notebook tells, where no page says", "untoldWindow", { 400, 300 }, "untoldFirstText" },
        { "another tab where no page says", "untoldWindow", { 90, 20 }, "untoldSecondTab" },
        // Only a notebook's page lends its frame to what lies beside it.
        { "a button's child away from the button", "plainWindow", { 420, 320 }, "panel" },
        // A web view and the page's root across the process boundary never say they show.
        { "a page below a host that does not say it shows", "webHost", { 100, 70 }, "webParagraph" },
        { "the bar beside the web view", "webWindow", { 100, 20 }, "webBar" },
        { "a hidden stack whose content is hidden too", "stack", { 100, 70 }, "stack" },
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

// A notebook that tells its chosen page is asked that alone: the chosen page's content is reached
// without the tabs' frames or any page's states, where asking the pages one by one took a read of
// every tab and of the states of each page up to the chosen one.
TEST_F(AtspiChildAtPointTest, ANotebookThatTellsItsChosenPageIsAskedThatAlone)
{
    const auto asked = [&](Point point) {
        m_tree.asked.clear();
        const std::optional<AXUIElement> found
            = AtspiChildAtPoint<SimTree>(m_tree, point).below(m_ax.element(QStringLiteral("pages")), 2);
        return std::make_pair(found ? m_ax.nameOf(*found) : QStringLiteral("nothing"), m_tree.asked);
    };

    const auto [content, contentAsked] = asked({ 400, 300 });
    EXPECT_EQ(content, QStringLiteral("page3"));
    EXPECT_EQ(contentAsked.join(u',').toStdString(), "chosen pages,children tab3,frame page3,showing page3");

    // Over the tab strip the tabs are looked at by their frames, and nothing is read twice: not
    // the chosen page, nor any page's states, nor the other pages' contents.
    const auto [strip, stripAsked] = asked({ 600, 20 });
    EXPECT_EQ(strip, QStringLiteral("nothing"));
    EXPECT_EQ(stripAsked.count(QStringLiteral("children tab3")), 1) << stripAsked.join(u',').toStdString();
    for (const QString& read : stripAsked) {
        EXPECT_FALSE(read.startsWith(QStringLiteral("selected")) || read.startsWith(QStringLiteral("showing"))
            || read == QStringLiteral("children tab1") || read == QStringLiteral("children tab2")
            || read == QStringLiteral("children tab4"))
            << read.toStdString();
    }
}

} // namespace
} // namespace plim
