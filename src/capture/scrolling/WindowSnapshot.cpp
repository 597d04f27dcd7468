#include "capture/scrolling/WindowSnapshot.h"

#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserWalkState.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace plim {

namespace {

using ContainerParser::Paragraph;
using ContainerParser::Segment;

bool isScrollAreaRole(const std::optional<QString>& role)
{
    return WindowSnapshot::isScrollAreaRole(role);
}

// Calls `visit` for the node and all its descendants, depth first, the node before its
// children; without recursion, since captured trees can be deep.
template <typename Visit> void visitNodes(const AXTreeNode& root, Visit&& visit)
{
    std::vector<const AXTreeNode*> stack { &root };
    while (!stack.empty()) {
        const AXTreeNode* node = stack.back();
        stack.pop_back();
        visit(*node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
            stack.push_back(&*child);
        }
    }
}

// The segments the parser's walk makes of `node` under `clip`, with a fresh memory of seen lines.
std::vector<Segment> segmentsOf(const AXTreeNode& node, const std::optional<Rect>& clip)
{
    const ContainerParser::Renderer renderer = ContainerParser::Renderer::forParse(clip);
    ContainerParser::WalkState state;
    state.withKeys = false;
    renderer.collectSegments(node, state);
    renderer.closeFlow(state, node);
    return std::move(state.segments);
}

// Blocks give their parts as they are, flows the lines of their paragraphs; in segment order.
std::vector<ScrolledBlocks::Entry> segmentLines(const std::vector<Segment>& segments)
{
    std::vector<ScrolledBlocks::Entry> entries;
    for (const Segment& segment : segments) {
        if (const Segment::Flow* flow = segment.asFlow()) {
            for (ContainerParser::ParagraphLine& line : ContainerParser::paragraphLines(flow->boxes)) {
                entries.push_back(ScrolledBlocks::Entry { std::move(line.text), line.frame, line.continues });
            }
        } else {
            for (const Paragraph& part : segment.asBlock()->parts) {
                entries.push_back(ScrolledBlocks::Entry { part.text, part.frame });
            }
        }
    }
    return entries;
}

// Blocks give their parts as they are, flows the paragraphs of their boxes; in segment order.
std::vector<Paragraph> segmentEntries(const std::vector<Segment>& segments)
{
    std::vector<Paragraph> entries;
    for (const Segment& segment : segments) {
        if (const Segment::Flow* flow = segment.asFlow()) {
            for (Paragraph& paragraph : ContainerParser::paragraphs(flow->boxes)) {
                entries.push_back(std::move(paragraph));
            }
        } else {
            const auto& parts = segment.asBlock()->parts;
            entries.insert(entries.end(), parts.begin(), parts.end());
        }
    }
    return entries;
}

// Whether `frame` is one that can hide or be hidden: of some width and height. Elements of no
// size (a container a toolkit does not measure) say nothing about where their children show.
bool measured(const std::optional<Rect>& frame)
{
    return frame && frame->width() > 0 && frame->height() > 0;
}

// The clip the children of `node` show through, when `node` itself shows through `clip`: the
// node's own frame too when it is a scroll area that cuts.
std::optional<Rect> clipInside(const AXTreeNode& node, const std::optional<Rect>& clip, const std::optional<Point>& open)
{
    if (!isScrollAreaRole(node.role) || !measured(node.frame) || (open && node.frame->contains(*open))) {
        return clip;
    }
    return clip ? clip->intersection(*node.frame) : *node.frame;
}

bool hiddenBy(const AXTreeNode& child, const std::optional<Rect>& clip)
{
    return clip && measured(child.frame) && !child.frame->intersects(*clip);
}

// A row that a box shows only in part still gives its whole frame, which reaches over the text
// beside or below the box and makes the two one line.
bool cutBy(const AXTreeNode& child, const std::optional<Rect>& clip)
{
    return clip && measured(child.frame) && child.frame->intersection(*clip) != *child.frame;
}

// Walks `root` depth first, without recursion (captured trees can be deep), with the clip the
// children of each node show through; `visit` gets a node and that clip and answers whether to
// go on. The root cuts nothing.
template <typename Node, typename Visit> void walkClipped(Node& root, const std::optional<Point>& open, Visit&& visit)
{
    std::vector<std::pair<Node*, std::optional<Rect>>> stack { { &root, std::nullopt } };
    while (!stack.empty()) {
        auto [node, inside] = stack.back();
        stack.pop_back();
        if (!visit(*node, inside)) {
            return;
        }
        for (auto& child : node->children) {
            stack.emplace_back(&child, clipInside(child, inside, open));
        }
    }
}

} // namespace

std::optional<AXTreeNode> WindowSnapshot::withoutHiddenParts(const AXTreeNode& node, std::optional<Point> open)
{
    bool hides = false;
    walkClipped(node, open, [&](const AXTreeNode& each, const std::optional<Rect>& clip) {
        hides = std::any_of(each.children.begin(), each.children.end(),
            [&](const AXTreeNode& child) { return cutBy(child, clip); });
        return !hides;
    });
    if (!hides) {
        return std::nullopt;
    }
    AXTreeNode copy = node;
    walkClipped(copy, open, [&](AXTreeNode& each, const std::optional<Rect>& clip) {
        std::erase_if(each.children, [&](const AXTreeNode& child) { return hiddenBy(child, clip); });
        for (AXTreeNode& child : each.children) {
            if (cutBy(child, clip)) {
                child.frame = child.frame->intersection(*clip);
            }
        }
        return true;
    });
    return copy;
}

Rect WindowSnapshot::limit() const
{
    if (!wide) {
        return windowFrame;
    }
    return Rect(windowFrame.minX(), bandTop, windowFrame.width(), bandHeight);
}

std::optional<AXCapture> WindowSnapshot::clippedCapture(const Rect& region) const
{
    const Rect clipped = region.intersection(limit());
    if (clipped.isNull()) {
        return std::nullopt;
    }
    AXCapture capture;
    capture.clip = clipped;
    std::optional<AXTreeNode> shown = withoutHiddenParts(root, std::nullopt);
    capture.root = shown ? std::move(*shown) : root;
    return capture;
}

std::vector<ScrolledBlocks::Entry> WindowSnapshot::scrollAreaEntries(const Point& point) const
{
    const Rect bounds = limit();
    const AXTreeNode* area = areaUnder(point);
    const std::optional<AXTreeNode> shown = withoutHiddenParts(area != nullptr ? *area : root, point);
    const AXTreeNode& node = shown ? *shown : area != nullptr ? *area : root;
    std::vector<ScrolledBlocks::Entry> entries;
    for (ScrolledBlocks::Entry& entry : segmentLines(segmentsOf(node, bounds))) {
        const Rect visible = entry.frame.intersection(bounds);
        if (!entry.text.isEmpty() && !visible.isNull() && visible.width() >= 1 && visible.height() >= 1) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

WindowSnapshot::Extent WindowSnapshot::contentExtent(const Point& point) const
{
    const AXTreeNode* area = areaUnder(point);
    const std::optional<AXTreeNode> shown = withoutHiddenParts(area != nullptr ? *area : root, point);
    const AXTreeNode& node = shown ? *shown : area != nullptr ? *area : root;
    std::optional<double> lowestTop;
    std::optional<double> highestBottom;
    visitNodes(node, [&](const AXTreeNode& each) {
        if (!each.frame) {
            return;
        }
        const Rect& frame = *each.frame;
        if (frame.width() < 1 || frame.height() < 1 || frame.height() >= bogusHeight) {
            return;
        }
        lowestTop = lowestTop ? std::min(*lowestTop, frame.minY()) : frame.minY();
        highestBottom = highestBottom ? std::max(*highestBottom, frame.maxY()) : frame.maxY();
    });
    const double areaTop = node.frame ? node.frame->minY() : windowFrame.minY();
    Extent extent;
    if (lowestTop && *lowestTop < areaTop - extentMargin) {
        extent.top = lowestTop;
    }
    if (highestBottom && *highestBottom > windowFrame.maxY() + extentMargin) {
        extent.bottom = highestBottom;
    }
    return extent;
}

std::optional<SeenSpan> WindowSnapshot::seenSpan(
    const std::vector<ScrolledBlocks::Entry>& entries, const Point& point) const
{
    const AXTreeNode* area = areaUnder(point);
    const Rect visible
        = area != nullptr && area->frame ? area->frame->intersection(windowFrame) : windowFrame;
    if (visible.isNull() || visible.height() < 1) {
        return std::nullopt;
    }
    std::optional<SeenSpan> span;
    for (const ScrolledBlocks::Entry& entry : entries) {
        if (entry.frame.maxY() > visible.minY() && entry.frame.minY() < visible.maxY()) {
            span = span ? SeenSpan { std::min(span->top, entry.frame.minY()),
                std::max(span->bottom, entry.frame.maxY()) }
                        : SeenSpan { entry.frame.minY(), entry.frame.maxY() };
        }
    }
    if (!span) {
        return std::nullopt;
    }
    const double gap = seenGapShare * visible.height();
    std::vector<Rect> frames;
    frames.reserve(entries.size());
    for (const ScrolledBlocks::Entry& entry : entries) {
        frames.push_back(entry.frame);
    }
    std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.minY() < b.minY(); });
    for (const Rect& frame : frames) {
        if (frame.minY() > span->bottom + gap) {
            break;
        }
        span->bottom = std::max(span->bottom, frame.maxY());
    }
    std::sort(frames.begin(), frames.end(), [](const Rect& a, const Rect& b) { return a.maxY() > b.maxY(); });
    for (const Rect& frame : frames) {
        if (frame.maxY() < span->top - gap) {
            break;
        }
        span->top = std::min(span->top, frame.minY());
    }
    return span;
}

std::vector<Rect> WindowSnapshot::regionFrames(const Rect& region) const
{
    const std::optional<AXCapture> capture = clippedCapture(region);
    if (!capture) {
        return {};
    }
    return ContainerParser::blockFrames(*capture, ContainerParser::FrameCut::toClip);
}

std::vector<ScrolledBlocks::Entry> WindowSnapshot::regionEntries(const Rect& region) const
{
    const std::optional<AXCapture> capture = clippedCapture(region);
    if (!capture) {
        return {};
    }
    std::vector<ScrolledBlocks::Entry> entries;
    for (Paragraph& entry : segmentEntries(segmentsOf(capture->root, capture->clip))) {
        const std::optional<Rect> visible
            = ContainerParser::visibleFrame(entry.frame, capture->clip, ContainerParser::FrameCut::toClip);
        if (!entry.text.isEmpty() && visible) {
            entries.push_back(ScrolledBlocks::Entry { std::move(entry.text), *visible });
        }
    }
    return entries;
}

namespace {

// The smallest node of `role` (by `isRole`) whose frame holds `point`, the first on ties.
template <typename IsRole>
const AXTreeNode* smallestHolding(const AXTreeNode& root, const Point& point, IsRole&& isRole)
{
    const AXTreeNode* best = nullptr;
    double bestArea = 0;
    visitNodes(root, [&](const AXTreeNode& node) {
        if (!isRole(node.role) || !node.frame || !node.frame->contains(point)) {
            return;
        }
        const double area = node.frame->width() * node.frame->height();
        if (best == nullptr || area < bestArea) {
            best = &node;
            bestArea = area;
        }
    });
    return best;
}

// The smallest box that scrolls on its own (WindowSnapshot::isScrollingBox) below `area` whose
// frame holds `point`, the first on ties.
const AXTreeNode* smallestBoxHolding(const AXTreeNode& area, const Point& point)
{
    const AXTreeNode* best = nullptr;
    double bestArea = 0;
    visitNodes(area, [&](const AXTreeNode& node) {
        if (&node == &area || !node.frame || !node.frame->contains(point)
            || !WindowSnapshot::isScrollingBox(node)) {
            return;
        }
        const double size = node.frame->width() * node.frame->height();
        if (best == nullptr || size < bestArea) {
            best = &node;
            bestArea = size;
        }
    });
    return best;
}

} // namespace

const AXTreeNode* WindowSnapshot::areaUnder(const Point& point) const
{
    if (areaOnly && root.frame && root.frame->contains(point)) {
        return &root;
    }
    return scrollArea(root, point);
}

const AXTreeNode* WindowSnapshot::scrollArea(const AXTreeNode& root, const Point& point)
{
    if (const AXTreeNode* area = smallestHolding(root, point, isScrollAreaRole)) {
        // A page's box that scrolls its list (a list given "overflow: auto") is named by what it
        // holds, not as a scroll area: taken for the page (or the pane around it), every read of it
        // would bring the text around the box, which stands still while the box scrolls, into the
        // box's rows.
        const AXTreeNode* page = smallestHolding(root, point,
            [](const std::optional<QString>& role) { return role == QLatin1String("AXWebArea"); });
        const AXTreeNode* box = page != nullptr ? smallestBoxHolding(*page, point) : nullptr;
        if (box != nullptr
            && box->frame->width() * box->frame->height() < area->frame->width() * area->frame->height()) {
            return box;
        }
        return area;
    }
    // Such a box read alone (what the region's reads do while it scrolls).
    if (isScrollingBox(root) && root.frame && root.frame->contains(point)) {
        return &root;
    }
    // Qt's text views have no scroll pane around them: the text itself is what scrolls. Without
    // it, the whole window would be read as the area, and its menu, tab bars and panes, which
    // stand still, would be merged again at every place the text scrolled to.
    return smallestHolding(root, point, [](const std::optional<QString>& role) {
        return role && *role == QLatin1String("AXTextArea");
    });
}

bool WindowSnapshot::isScrollAreaRole(const std::optional<QString>& role)
{
    return role && (*role == QLatin1String("AXWebArea") || *role == QLatin1String("AXScrollArea"));
}

bool WindowSnapshot::isScrollingBoxRole(const std::optional<QString>& role)
{
    return role
        && (*role == QLatin1String("AXList") || *role == QLatin1String("AXTable")
            || *role == QLatin1String("AXOutline"));
}

bool WindowSnapshot::reachesPast(const Rect& frame, const Rect& item)
{
    return item.width() > 0 && item.height() > 0
        && (item.minY() < frame.minY() - boxOverflow || item.maxY() > frame.maxY() + boxOverflow);
}

bool WindowSnapshot::isScrollingBox(const AXTreeNode& node)
{
    if (!isScrollingBoxRole(node.role) || !measured(node.frame)) {
        return false;
    }
    return std::any_of(node.children.begin(), node.children.end(),
        [&](const AXTreeNode& child) { return child.frame && reachesPast(*node.frame, *child.frame); });
}

bool WindowSnapshot::framesMatch(const Rect& a, const Rect& b)
{
    return std::abs(a.minX() - b.minX()) <= 1 && std::abs(a.minY() - b.minY()) <= 1
        && std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

} // namespace plim
