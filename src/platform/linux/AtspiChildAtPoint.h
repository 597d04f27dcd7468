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
//
// `Tree` answers for its `Node`s (each asked once per node at most by the tree itself):
//   std::optional<std::vector<Node>> children(const Node&)   none when the object does not answer
//   std::optional<Rect> frame(const Node&)                  none when it has no place of its own
//   bool showing(const Node&)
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
        const std::optional<std::vector<Node>> children = m_tree.children(object);
        if (!children || children->size() > mostChildren) {
            return std::nullopt;
        }
        // The frame is asked first: most children lie away from the point, and whether one shows
        // is asked only of those that may hold it.
        for (auto child = children->rbegin(); child != children->rend(); ++child) {
            if (const std::optional<Rect> frame = m_tree.frame(*child)) {
                if (frame->contains(m_point) && m_tree.showing(*child)) {
                    return *child;
                }
                continue;
            }
            if (lookThroughLevels > 0 && m_tree.showing(*child)) {
                if (std::optional<Node> inside = below(*child, lookThroughLevels - 1)) {
                    return inside;
                }
            }
        }
        return std::nullopt;
    }

private:
    Tree& m_tree;
    Point m_point;
};

} // namespace plim
