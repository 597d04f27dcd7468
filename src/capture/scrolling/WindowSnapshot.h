#pragma once

#include "capture/elements/AXCapture.h"
#include "capture/elements/AXTreeNode.h"
#include "capture/scrolling/ScrolledBlocks.h"
#include "model/Date.h"
#include "model/Point.h"
#include "model/Rect.h"

#include <optional>
#include <vector>

namespace plim {

// A window's accessibility tree as read once, so that a region selection can be redrawn and
// read on every pointer move without asking the other application again. Rectangles are in
// the accessibility space (origin top-left of the first screen, y down).
//
// A plain value; its operations are pure and may run on any thread (the region reader runs
// them on its background parse queue).
struct WindowSnapshot {
    AXTreeNode root;
    // The window's frame when it was read.
    Rect windowFrame;
    // The rectangle the read was made for (the window frame when none was given); a read that
    // is not wide was limited to it.
    Rect clip;
    // When the read finished.
    Date capturedAt;
    // Seconds the read took: it began at capturedAt − duration.
    double duration = 0;
    // The read was not limited to a rectangle: it holds the whole content of the window, or of
    // the scroll area it was read from.
    bool wide = false;
    // `root` is a scroll area of the window, read alone, not the window: what the window holds
    // around the area is not in it.
    bool areaOnly = false;
    // The believed scroll offset when the read was taken; set by the reader.
    double offsetAtRead = 0;
    // Some of the application's answers did not come within the call time-out: what they would
    // have given (an element, its frame or its children) is missing from `root`, though nothing
    // in it says where, as `truncated` does for a read cut short by its deadline or budget.
    bool unanswered = false;

    bool operator==(const WindowSnapshot&) const = default;

    // A wide snapshot stands for this band of the window's width, at any height.
    static constexpr double bandTop = -10'000'000;
    static constexpr double bandHeight = 20'000'000;
    // Content must reach further than this beyond the edges to count as an extent.
    static constexpr double extentMargin = 30;
    // Frames this tall or taller are bogus and left out of the extent.
    static constexpr double bogusHeight = 1'000'000;

    // The part of the screen the snapshot covers: the window frame, or for a wide snapshot the
    // tall band across the window's width.
    Rect limit() const;

    // The tree as a capture limited to `region` (cut to limit()), with no titles or address,
    // without what its scroll areas keep out of view; none when the region does not meet it.
    std::optional<AXCapture> clippedCapture(const Rect& region) const;

    // The text pieces of the scroll or web area under `point` (the whole tree when there is
    // none), with their own frames, those meeting limit() by at least 1 x 1 point; of the areas
    // inside it, only what they show. A paragraph gives each of its lines, marked as continuing
    // it, so that reads which cut it at different places still agree on its pieces.
    std::vector<ScrolledBlocks::Entry> scrollAreaEntries(const Point& point) const;

    // How far the content of the area under `point` reaches beyond the area's top and the
    // window's bottom; each absent when it reaches no more than 30 points beyond.
    struct Extent {
        std::optional<double> top;
        std::optional<double> bottom;

        bool operator==(const Extent&) const = default;
    };
    Extent contentExtent(const Point& point) const;

    // Gaps between pieces of text up to this share of what the area shows still join them.
    static constexpr double seenGapShare = 0.25;
    // How far `entries` (the text of the area under `point`, as scrollAreaEntries gives it) reach
    // on without a gap from the pieces the area shows (its frame cut to the window): up from the
    // highest of them and down from the lowest, a gap no taller than `seenGapShare` of what the
    // area shows joining two pieces. None when no piece shows in the area.
    std::optional<SeenSpan> seenSpan(
        const std::vector<ScrolledBlocks::Entry>& entries, const Point& point) const;

    // The frames of the text blocks in `region`, cut to the region; empty when the region
    // does not meet the snapshot.
    std::vector<Rect> regionFrames(const Rect& region) const;

    // The text pieces in `region`, their frames cut to the region as regionFrames cuts them.
    std::vector<ScrolledBlocks::Entry> regionEntries(const Rect& region) const;

    // The area of this read under `point`: the area read alone, where its frame holds the point,
    // whatever its application calls it at this read (a busy browser may answer a box's role or
    // its children late, and the box read as a plain group is still the box), else scrollArea.
    const AXTreeNode* areaUnder(const Point& point) const;

    // The smallest scroll or web area whose frame holds `point` (the first on ties), or where a
    // web area holds the point, the smallest box in it that scrolls on its own and holds the point,
    // when that is smaller still; without either, `root` itself where it is such a box (read alone) and holds
    // the point, else the smallest text area that holds it, which scrolls by itself.
    static const AXTreeNode* scrollArea(const AXTreeNode& root, const Point& point);
    // The roles of the areas scrollArea looks for first.
    static bool isScrollAreaRole(const std::optional<QString>& role);
    // A box of a page that scrolls on its own: a list, table or outline some of whose items reach
    // past its frame by more than `boxOverflow` above or below. A browser names a list given
    // "overflow: auto" by what it holds, not as a scroll area, and gives every item at the place
    // it would take unclipped; a list that does not scroll holds its items within its frame.
    static bool isScrollingBox(const AXTreeNode& node);
    static bool isScrollingBoxRole(const std::optional<QString>& role);
    // Whether `item` (of some width and height) reaches past `frame` that way.
    static bool reachesPast(const Rect& frame, const Rect& item);
    static constexpr double boxOverflow = 1;

    // `node` without what the scroll and web areas below it keep out of view: a descendant of
    // such an area whose frame (of some width and height) does not meet the area's frame, nor
    // the frames of the areas around it, is left out with its children; one that shows in part
    // keeps only that part of its frame. A browser gives every row of a box that scrolls on its
    // own at the place it would take unclipped, over the text below the box. Areas whose frame
    // holds `open` (the one being scrolled and its same-sized twins) keep all they hold, and
    // `node` itself never cuts. None when nothing is out of view, so that the common case copies
    // nothing.
    static std::optional<AXTreeNode> withoutHiddenParts(const AXTreeNode& node, std::optional<Point> open);

    // Left edges, tops, widths and heights each within 1 point.
    static bool framesMatch(const Rect& a, const Rect& b);
};

} // namespace plim
