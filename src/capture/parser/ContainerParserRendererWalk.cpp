/*
 * Walks a node's subtree in document order and turns it into text. Boxes gather in state.pending
 * until a table, a run of line nodes or a list interrupts them; closeFlow then moves them into a
 * flow segment, and the block follows as a segment of its own. renderSegments starts the walk,
 * closes the last flow and joins the segments, arranging flows by geometry or, where frames are
 * missing, by a template. Copies of a Renderer share the memories of seen lines and node texts, so
 * they act as one parse.
 */
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserBasics.h"

#include "capture/elements/AccessibilityRoles.h"
#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserTemplate.h"
#include "capture/parser/TextRangeTargetLineBlock.h"
#include "model/TextHelpers.h"

#include <QStringList>

#include <algorithm>
#include <functional>
#include <set>
#include <tuple>

namespace plim::ContainerParser {

namespace {

// Headings and interactive elements are treated as one unit: when several boxes come from one,
// they belong on the same line.
bool isInlineUnit(const AXTreeNode& node)
{
    return node.role
        && (*node.role == headingRole() || AccessibilityTarget::interactiveRoles().contains(*node.role));
}

// Such a node is part of running text, as a link inside a sentence is. Its direct children are
// then not tested as badges.
bool sitsBetweenStaticTexts(const std::vector<AXTreeNode>& children, std::size_t index)
{
    return index > 0 && index + 1 < children.size() && children[index - 1].role == staticTextRole()
        && children[index + 1].role == staticTextRole();
}

} // namespace

Renderer Renderer::forParse(const std::optional<Rect>& clip)
{
    // Both memories are shared pointers, so renderers copied from this one go on using the same
    // two.
    return Renderer { clip, std::make_shared<SeenLines>(), 0, std::make_shared<NodeTexts>() };
}

NodeTexts& Renderer::nodeTexts() const
{
    // Created on first use when the renderer was not made by forParse. Copies made after this
    // share it; a copy made earlier creates its own.
    if (!texts) {
        texts = std::make_shared<NodeTexts>();
    }
    return *texts;
}

Renderer Renderer::withClip(const std::optional<Rect>& newClip) const
{
    // Only the clip differs; list depth and the shared memories are carried over.
    Renderer copy = *this;
    copy.clip = newClip;
    return copy;
}

std::optional<QString> Renderer::render(const AXTreeNode& node, const Template* layout) const
{
    if (auto card = cardText(node)) {
        return card;
    }
    return renderSegments(node, layout);
}

std::optional<QString> Renderer::renderSegments(const AXTreeNode& node, const Template* layout) const
{
    WalkState state;
    // Path keys are needed only to look boxes up in a template, so a walk without one does not
    // build them.
    state.withKeys = layout != nullptr;
    collectSegments(node, state);
    // The walk leaves the boxes after the last block pending; without this call they would be
    // missing from the output.
    closeFlow(state, node);

    QString out;
    bool anyText = false;
    bool previousIsBlock = false;
    for (const Segment& segment : state.segments) {
        if (const Segment::Block* block = segment.asBlock()) {
            if (anyText) {
                out += QStringLiteral("\n\n");
            }
            out += block->text;
            anyText = true;
            previousIsBlock = true;
            continue;
        }
        const std::vector<TextBox>& boxes = segment.asFlow()->boxes;
        std::optional<QString> text;
        // Real positions are preferred: the template is used only when at least one box has no
        // usable frame.
        const bool applyLayout
            = layout != nullptr && !std::all_of(boxes.begin(), boxes.end(), boxHasUsableFrame);
        if (applyLayout) {
            text = templateText(boxes, *layout);
        }
        // Also reached when the template knew too few of the boxes and gave nothing.
        if (!text) {
            text = lineText(boxes);
        }
        if (!text) {
            continue;
        }
        QStringList lines = text->split(u'\n');
        // Flow lines pass through the shared memory here. Item text in a list block that came from
        // renderSegments has been through it already, so blocks are put out as they are.
        if (seen) {
            for (QString& line : lines) {
                line = seen->admit(line);
            }
        }
        if (anyText) {
            // Two flows in a row are set apart by a line feed, while a block has a blank line on
            // either side.
            out += previousIsBlock ? QStringLiteral("\n\n") : QStringLiteral("\n");
        }
        out += lines.join(u'\n');
        anyText = true;
        previousIsBlock = false;
    }
    if (!anyText) {
        return std::nullopt;
    }
    return out;
}

void Renderer::collectSegments(const AXTreeNode& node, WalkState& state) const
{
    // Remembers the root of the walk, which closeFlow needs for collecting the boxes around a
    // flow.
    state.rendered = &node;
    collectSegments(node, nullptr, QString(), false, false, state);
}

// Tries to settle a node without visiting its children. No value means the children must be
// visited; a count of 0 without block means nothing was added; block means the running text was
// interrupted; a count of 1 is the node's own box. The order matters: tables, line runs and lists
// are tested before the node's own text, which would otherwise swallow them.
std::optional<VisitResult> Renderer::enterNode(const AXTreeNode& node, const AXTreeNode* parent,
    const std::function<QString()>& keyOf, bool parentBetween, WalkState& state) const
{
    const AXTreeNode& rendered = state.rendered != nullptr ? *state.rendered : node;
    // A tiny node with children is passed by with its whole subtree, but a tiny leaf goes on and
    // may still give its text.
    if (isTiny(node.frame) && !node.children.empty()) {
        return VisitResult { 0, false };
    }
    if (clip) {
        // The memory of which subtrees hold what lets a clipped read pass by most of a long
        // page: a subtree none of whose own texts reaches the clip's rows and that holds no table
        // and no run of text lines gives no box and closes nothing, so its walk adds nothing.
        if (state.textual == nullptr) {
            // The pointer refers to an object inside state itself, so a copied WalkState would
            // still point into the one it came from.
            state.textual = &state.ownTextual.emplace(nodeTexts());
        }
        const TextualNodes::Extent held = state.textual->extent(node);
        if (held.inert && !held.reaches(clip->minY(), clip->maxY())) {
            return VisitResult { 0, false };
        }
    }

    if (node.role && isTableRole(*node.role)) {
        // The segment is built before the flow is closed. If the table gives none, nothing has
        // been interrupted and the node is walked like any other.
        if (std::optional<Segment> table = tableSegment(node)) {
            closeFlow(state, rendered);
            state.segments.push_back(std::move(*table));
            return VisitResult { 0, true };
        }
    }

    if (allChildrenAreLines(node)) {
        // Line nodes end the flow even if they yield no block.
        closeFlow(state, rendered);
        if (std::optional<TextRangeTarget::LineBlock> lines = TextRangeTarget::textLineBlock(node, *this)) {
            state.segments.push_back(Segment::block(Segment::Block {
                std::move(lines->text), std::move(lines->frames), std::move(lines->parts) }));
        }
        return VisitResult { 0, true };
    }

    // Past the depth limit a list is no longer looked for, and its items are read as running text.
    if (listDepth < deepestNestedList) {
        const std::vector<const AXTreeNode*> items = listItems(node, state.textual);
        if (!items.empty()) {
            closeFlow(state, rendered);
            // In a layout walk the list still closes the flow and reports a block, so the text
            // around it falls into the same flows as in the real render; only its content is not
            // built.
            if (state.purpose == WalkPurpose::output) {
                if (std::optional<Segment> list = listSegment(items)) {
                    state.segments.push_back(std::move(*list));
                }
            }
            return VisitResult { 0, true };
        }
    }

    const BadgeDetection badges = parentBetween ? BadgeDetection::off : BadgeDetection::on;
    if (std::optional<TextBox> box = textBox(node, parent, badges)) {
        // Each box first gets a line number of its own; deliver or finish later give boxes of one
        // inline run a common number.
        box->line = state.lineCounter++;
        if (state.withKeys) {
            // The full key is put together only here, once it is certain that there is a box.
            box->key = keyOf();
        }
        state.pending.push_back(std::move(*box));
        return VisitResult { 1, false };
    }
    return std::nullopt;
}

// Walks the subtree with an explicit stack, so a deep page cannot exhaust the call stack. For each
// node, open either settles it or pushes a Visit, deliver reports a child's result to its parent's
// Visit, and finish turns a completed Visit into a result for the level above.
VisitResult Renderer::collectSegments(const AXTreeNode& node, const AXTreeNode* parent, const QString& key,
    bool between, bool parentBetween, WalkState& state) const
{
    if (state.rendered == nullptr) {
        state.rendered = &node;
    }
    if (state.withKeys && state.textual == nullptr) {
        state.textual = &state.ownTextual.emplace(nodeTexts());
    }

    // One entry per node whose children are being visited. Path keys grow with depth, so each
    // entry keeps only its own step of the key; a full key is put together when a box needs it.
    struct Visit {
        const AXTreeNode* node = nullptr;
        QString keyStep;
        bool between = false;
        bool inlineUnit = false;
        // Index in state.pending of the first box of the current run, which begins where the node
        // was opened or after its last block.
        qsizetype runStart = 0;
        QStringList childSteps;
        bool blockSeen = false;
        // Results of the children since the last block; isInlineRun judges from them whether these
        // children form one line.
        std::vector<int> counts;
        std::size_t next = 0;
        // Sizes of segments and pending just before the current child was opened. If that child
        // closes the flow, they tell deliver where the boxes from before it went.
        std::size_t notedSegments = 0;
        qsizetype notedPending = 0;
    };
    std::vector<Visit> stack;

    auto keyBelowStack = [&](const QString& step) {
        // With open steps "a" and "b" and the step "c" this gives "abc". The current node is not
        // on the stack yet when enterNode asks, so its step is not added twice.
        QString full;
        for (const Visit& visit : stack) {
            full += visit.keyStep;
        }
        return full + step;
    };

    // Steps that decide a node alone; when they do not, the node's children are visited.
    auto open = [&](const AXTreeNode& current, const AXTreeNode* currentParent, const QString& step,
                    bool currentBetween, bool currentParentBetween) -> std::optional<VisitResult> {
        const auto currentKey = [&] { return keyBelowStack(step); };
        if (std::optional<VisitResult> done
            = enterNode(current, currentParent, currentKey, currentParentBetween, state)) {
            return done;
        }
        Visit visit;
        visit.node = &current;
        visit.keyStep = step;
        visit.between = currentBetween;
        visit.inlineUnit = isInlineUnit(current);
        visit.runStart = static_cast<qsizetype>(state.pending.size());
        if (state.withKeys) {
            // The empty prefix makes childKeys return just the step of each child.
            visit.childSteps = childKeys(current, QString(), state.textual);
        }
        stack.push_back(std::move(visit));
        return std::nullopt;
    };

    // Takes a child's result into its parent's Visit. A plain result adds its count to the run,
    // while a block ends the run, whose boxes have by then left pending.
    auto deliver = [&](Visit& visit, VisitResult result) {
        if (!result.block) {
            visit.counts.push_back(result.count);
            return;
        }
        if (isInlineRun(visit.counts) && visit.notedPending > visit.runStart
            && visit.notedSegments < state.segments.size()) {
            // closeFlow pushed the flow first, so it stands at the segment count noted before the
            // child. It keeps the order of pending and only appends, so the old indexes still
            // hold: with runStart 1 and notedPending 3, boxes 1 and 2 get the same line.
            Segment::Flow* flow = state.segments[visit.notedSegments].asFlow();
            if (flow != nullptr && static_cast<qsizetype>(flow->boxes.size()) >= visit.notedPending) {
                for (qsizetype i = visit.runStart; i < visit.notedPending; ++i) {
                    flow->boxes[static_cast<std::size_t>(i)].line = state.lineCounter;
                }
                ++state.lineCounter;
            }
        }
        // Boxes left pending by the child after its block belong to the child, so the parent's
        // next run starts behind them.
        visit.runStart = static_cast<qsizetype>(state.pending.size());
        visit.blockSeen = true;
        visit.counts.clear();
    };

    // Puts the boxes of an inline run, or of one inline unit with at least two boxes and no block,
    // on a common line, and then reports upwards.
    auto finish = [&](Visit& visit) {
        const qsizetype boxes = static_cast<qsizetype>(state.pending.size()) - visit.runStart;
        if (isInlineRun(visit.counts) || (visit.inlineUnit && !visit.blockSeen && boxes >= 2)) {
            for (qsizetype i = visit.runStart; i < static_cast<qsizetype>(state.pending.size()); ++i) {
                state.pending[static_cast<std::size_t>(i)].line = state.lineCounter;
            }
            ++state.lineCounter;
        }
        // A block inside the subtree also interrupts the runs of the ancestors, so it is passed on
        // to each level.
        if (visit.blockSeen) {
            return VisitResult { 0, true };
        }
        if (boxes <= 0) {
            return VisitResult { 0, false };
        }
        // A heading reports 2 even with a single box, whereas other inline units report 1 however
        // many boxes they hold, so the parent's inline test sees them differently.
        if (visit.node->role == headingRole()) {
            return VisitResult { 2, false };
        }
        return VisitResult { visit.inlineUnit ? 1 : static_cast<int>(boxes), false };
    };

    if (std::optional<VisitResult> done = open(node, parent, key, between, parentBetween)) {
        return *done;
    }
    while (true) {
        Visit& visit = stack.back();
        const std::vector<AXTreeNode>& children = visit.node->children;
        if (visit.next < children.size()) {
            const std::size_t index = visit.next++;
            // Must be noted before open, which can close the flow and empty pending.
            visit.notedSegments = state.segments.size();
            visit.notedPending = static_cast<qsizetype>(state.pending.size());
            const QString step = state.withKeys ? visit.childSteps[static_cast<qsizetype>(index)] : QString();
            const bool ownBetween = visit.between;
            const AXTreeNode* currentNode = visit.node;
            // `open` may grow the stack, so nothing of `visit` is used after it.
            if (std::optional<VisitResult> done = open(children[index], currentNode, step,
                    sitsBetweenStaticTexts(children, index), ownBetween)) {
                deliver(stack.back(), *done);
            }
            continue;
        }
        const VisitResult result = finish(visit);
        stack.pop_back();
        if (stack.empty()) {
            return result;
        }
        deliver(stack.back(), result);
    }
}

// Ends the current run of boxes as a flow segment. A clip can cut a paragraph apart, so when all
// pending boxes have usable frames, boxes outside the clip that lie at least half inside one of
// the flow's paragraphs are fetched back first.
void Renderer::closeFlow(WalkState& state, const AXTreeNode& node) const
{
    if (state.pending.empty()) {
        return;
    }
    if (clip && std::all_of(state.pending.begin(), state.pending.end(), boxHasUsableFrame)) {
        // Collected once per walk and used again for later flows, so each call with the same state
        // must pass the same root node.
        if (!state.completion) {
            // Every box of a flow shows at least half its height inside the clip, so it is at
            // most twice the clip's height and reaches no further than that height beyond the
            // clip; so do the paragraphs made of such boxes, and a box that lies half inside one
            // reaches into that range. The boxes of a long page outside it could never come back.
            const double height = clip->height();
            // For a clip from 1000 to 1800 the height is 800, and boxes between 200 and 2600 are
            // collected.
            state.completion = collectAllBoxes(
                node, nullptr, std::pair { clip->minY() - height, clip->maxY() + height }, state.textual);
        }
        std::vector<Rect> areas;
        // The paragraph areas are fixed before boxes are added, so an added box cannot widen a
        // paragraph and draw in still more.
        for (const Paragraph& paragraph : paragraphs(state.pending)) {
            areas.push_back(paragraph.frame);
        }
        using Placed = std::tuple<double, double, double, double, QString>;
        // Two boxes are the same when frame and text are exactly equal. The frame is read without
        // a test, as the frames of the pending boxes were checked above.
        auto placed = [](const TextBox& box) {
            return Placed { box.frame->origin.x, box.frame->origin.y, box.frame->size.width,
                box.frame->size.height, box.text };
        };
        std::set<Placed> present;
        for (const TextBox& box : state.pending) {
            present.insert(placed(box));
        }
        // The page's boxes are many and the paragraphs few: the cheap test of the frames goes
        // first, and only a box that would come back is looked up among those present.
        for (const TextBox& candidate : *state.completion) {
            if (!candidate.frame) {
                continue;
            }
            const double half = 0.5 * area(*candidate.frame);
            const bool inside = std::any_of(areas.begin(), areas.end(), [&](const Rect& paragraph) {
                const Rect overlap = paragraph.intersection(*candidate.frame);
                return !overlap.isNull() && area(overlap) >= half;
            });
            // The insertion fails for a box that is already present, which also keeps equal
            // candidates from being added twice.
            if (inside && present.insert(placed(candidate)).second) {
                state.pending.push_back(candidate);
            }
        }
    }
    state.segments.push_back(Segment::flow(std::move(state.pending)));
    // A moved-from vector has no promised content, so it is emptied explicitly before the next
    // flow.
    state.pending.clear();
}

bool Renderer::allChildrenAreLines(const AXTreeNode& node)
{
    // Needed because all_of is true for an empty range, which would turn each leaf into a run of
    // lines.
    if (node.children.empty()) {
        return false;
    }
    return std::all_of(node.children.begin(), node.children.end(),
        [](const AXTreeNode& child) { return child.subrole == TextRangeTarget::lineNodeSubrole(); });
}

// Collects boxes without regard to the clip, optionally limited to a range of rows. Unlike
// textBoxes, it passes by a tiny node with children before trying its text, and it goes on into
// the children when the node's own box has no usable frame.
std::vector<TextBox> Renderer::collectAllBoxes(const AXTreeNode& node, const AXTreeNode* parent,
    std::optional<std::pair<double, double>> rows, TextualNodes* textual) const
{
    const Renderer unclipped = withClip(std::nullopt);
    std::vector<TextBox> boxes;
    std::vector<std::pair<const AXTreeNode*, const AXTreeNode*>> pending { { &node, parent } };
    while (!pending.empty()) {
        const auto [current, currentParent] = pending.back();
        pending.pop_back();
        if (isTiny(current->frame) && !current->children.empty()) {
            continue;
        }
        // A box is a node's own text at its frame: a subtree whose own texts all lie outside the
        // rows gives none that is kept.
        if (rows && textual != nullptr && !textual->extent(*current).reaches(rows->first, rows->second)) {
            continue;
        }
        std::optional<TextBox> box = unclipped.textBox(*current, currentParent, BadgeDetection::off);
        if (box && boxHasUsableFrame(*box)) {
            // Touching the range is enough. A box outside it is dropped but still ends the
            // descent, since it stands for its subtree.
            if (!rows || (box->frame->maxY() >= rows->first && box->frame->minY() <= rows->second)) {
                boxes.push_back(std::move(*box));
            }
            continue;
        }
        for (auto child = current->children.rbegin(); child != current->children.rend(); ++child) {
            pending.emplace_back(&*child, current);
        }
    }
    return boxes;
}

// Arranges boxes by the line numbers learned from another item instead of by their positions. It
// returns nothing when the template does not fit, and renderSegments then falls back on lineText.
std::optional<QString> Renderer::templateText(const std::vector<TextBox>& boxes, const Template& layout)
{
    const auto known = std::count_if(boxes.begin(), boxes.end(), [&](const TextBox& box) {
        return layout.lineOf.contains(box.key) || layout.hidden.contains(box.key);
    });
    // At least half of the boxes must be known, as placed or as hidden: of 5 boxes 2 are too few
    // (4 < 5), while 3 are enough.
    if (2 * static_cast<std::size_t>(known) < boxes.size()) {
        return std::nullopt;
    }
    int largest = 0;
    for (auto it = layout.lineOf.cbegin(); it != layout.lineOf.cend(); ++it) {
        largest = std::max(largest, it.value());
    }
    const int base = largest + 1;

    std::vector<std::pair<int, const TextBox*>> placed;
    for (const TextBox& box : boxes) {
        if (layout.hidden.contains(box.key)) {
            continue;
        }
        const auto found = layout.lineOf.constFind(box.key);
        const int line = found != layout.lineOf.cend() ? found.value() : base + std::max(box.line, 0);
        placed.emplace_back(line, &box);
    }
    // The sort must be stable, so that boxes on one line stay in the order of the walk.
    std::stable_sort(
        placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QStringList lines;
    for (std::size_t i = 0; i < placed.size();) {
        QStringList texts;
        const int line = placed[i].first;
        for (; i < placed.size() && placed[i].first == line; ++i) {
            const TextBox& box = *placed[i].second;
            // A box also counts as a badge when the template saw one under its key, since without
            // a frame the item itself may not have shown it.
            texts.append(boxText(box, box.isBadge || layout.badges.contains(box.key)));
        }
        lines.append(texts.join(u' '));
    }
    return trimmedOrNil(lines.join(u'\n'));
}

} // namespace plim::ContainerParser
