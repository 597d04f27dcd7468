#pragma once

#include "model/Point.h"
#include "model/Rect.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace plim {

// The child of an object that lies under a point, told by the children's own frames: the hit
// test's way down where a toolkit answers nothing though the object has children there (a tab
// list, a text view's viewport). Apart from the bus so that any tree can be put to it.
//
// - Later children are drawn over earlier ones: the last showing child whose frame holds the
//   point is taken.
// - A showing child with no place of its own wraps what it shows (a notebook's page whose tab is
//   hidden answers -1 by -1 for its frame): what lies under the point is found among its
//   children, at most `lookThroughLevels` wrappers deep.
// - A child whose frame holds the point but that does not say it shows may still host what does
//   (a browser's web view: the GTK widget and the page's own root across the process boundary
//   never say they show, while the page below them does). Where no showing child holds the
//   point, the last drawn of such children is looked through, within the same
//   `lookThroughLevels`; only a showing object below them is taken, so a hidden stack page, all
//   of whose content is hidden too, gives nothing.
// - A notebook's page that answers the frame of its tab only (GTK 3's) holds its content beside
//   that frame. When no child holds the point, the pages whose tab lies elsewhere are looked
//   through like wrappers: the chosen page alone when one says it is chosen (pages may overlap,
//   and only the chosen one is drawn), else every showing page, the last drawn first. What lies
//   beside other objects' frames is never looked for: that would read whole windows.
// - A notebook that tells which of its pages is chosen is taken at its word, and that page is
//   looked through first: a page's content never lies under a tab, so where the content holds
//   the point neither the tabs' frames nor any page's states are read. Where it does not (the
//   point on a tab or on the empty tab strip), the children are looked at as above, and the
//   chosen page is not looked through again. A notebook that does not tell is asked its pages'
//   states.
//
// `Tree` answers for its `Node`s (the tree keeps what each object answered):
//   std::optional<std::vector<Node>> children(const Node&)   none when the object does not answer
//   std::optional<Rect> frame(const Node&)                  none when it has no place of its own
//   bool showing(const Node&), bool selected(const Node&)
//   bool pageTab(const Node&)                               a notebook's page (with its tab)
//   std::optional<Node> chosen(const Node&)                 the page a notebook says is chosen;
//                                                           none when it is no notebook or does not say
template <class Tree>
class AtspiChildAtPoint {
public:
    using Node = typename Tree::Node;

    // Children looked at one by one where the toolkit stops; a list of thousands is not walked.
    static constexpr std::size_t mostChildren = 400;

    AtspiChildAtPoint(Tree& tree, Point point)
        : m_tree(tree)
        , m_point(point)
    {
    }

    std::optional<Node> below(const Node& object, int lookThroughLevels)
    {
        std::optional<Node> chosenPage;
        if (lookThroughLevels > 0) {
            chosenPage = m_tree.chosen(object);
            if (chosenPage && !m_tree.pageTab(*chosenPage)) {
                chosenPage.reset();
            }
            if (chosenPage) {
                if (std::optional<Node> inside = below(*chosenPage, lookThroughLevels - 1)) {
                    return inside;
                }
            }
        }
        const std::optional<std::vector<Node>> children = m_tree.children(object);
        if (!children || children->size() > mostChildren) {
            return std::nullopt;
        }
        // The frame is asked first: most children lie away from the point, and whether one shows
        // is asked only of those that may hold it.
        std::vector<Node> pagesBeside;
        std::vector<Node> silentHolders;
        for (auto child = children->rbegin(); child != children->rend(); ++child) {
            if (const std::optional<Rect> frame = m_tree.frame(*child)) {
                if (frame->contains(m_point)) {
                    if (m_tree.showing(*child)) {
                        return *child;
                    }
                    if (lookThroughLevels > 0) {
                        silentHolders.push_back(*child);
                    }
                } else if (lookThroughLevels > 0 && m_tree.pageTab(*child)) {
                    pagesBeside.push_back(*child);
                }
                continue;
            }
            if (lookThroughLevels > 0 && *child != chosenPage && m_tree.showing(*child)) {
                if (std::optional<Node> inside = below(*child, lookThroughLevels - 1)) {
                    return inside;
                }
            }
        }
        // The topmost only: a toolkit that says of nothing that it shows (GTK 4) is not read
        // through every child at every level.
        if (!silentHolders.empty()) {
            if (std::optional<Node> inside = below(silentHolders.front(), lookThroughLevels - 1)) {
                return inside;
            }
        }
        if (pagesBeside.empty() || chosenPage) {
            return std::nullopt;
        }
        return besideTabs(pagesBeside, lookThroughLevels - 1);
    }

private:
    // `pages` in drawing order, the last drawn first. The chosen page is looked for from the first
    // page on, where a notebook most often has it.
    std::optional<Node> besideTabs(const std::vector<Node>& pages, int lookThroughLevels)
    {
        for (auto page = pages.rbegin(); page != pages.rend(); ++page) {
            if (m_tree.showing(*page) && m_tree.selected(*page)) {
                return below(*page, lookThroughLevels);
            }
        }
        for (const Node& page : pages) {
            if (m_tree.showing(page)) {
                if (std::optional<Node> inside = below(page, lookThroughLevels)) {
                    return inside;
                }
            }
        }
        return std::nullopt;
    }

    Tree& m_tree;
    Point m_point;
};

} // namespace plim
