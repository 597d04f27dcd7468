/*
 * Turns a capture into text or into rectangles by running a Renderer built for the capture's clip.
 * The text side renders either the whole tree or one node found by walking down towards a point,
 * while the rectangle side collects segments, closes the open flow and reads the frames off them.
 * One visibility test, visibleFrame, decides both which block frames are kept and which entries
 * are worth showing. The walk state is local to each call.
 */
#include "capture/parser/ContainerParser.h"

#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

namespace plim::ContainerParser {

namespace {

bool coversAPoint(const Rect& rect)
{
    return rect.width() >= 1 && rect.height() >= 1;
}

} // namespace

const QSet<QString>& textRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXStaticText"), QStringLiteral("AXTextField"),
        QStringLiteral("AXTextArea"), QStringLiteral("AXComboBox") };
    return roles;
}

const QSet<QString>& tableRoles()
{
    static const QSet<QString> roles { QStringLiteral("AXTable"), QStringLiteral("AXOutline"),
        QStringLiteral("AXGrid") };
    return roles;
}

// Repeats the names held by tableRoles(), so a role added to one has to be added to the other as
// well.
bool isTableRole(const QString& role)
{
    // Compared as views of constants whose lengths are known when compiling: a role of another
    // length is told apart at once, one of the same length by a plain comparison of its units.
    static constexpr QStringView table = u"AXTable";
    static constexpr QStringView outline = u"AXOutline";
    static constexpr QStringView grid = u"AXGrid";
    const QStringView view(role);
    return view == table || view == outline || view == grid;
}

std::optional<QString> parse(const AXCapture& capture)
{
    const Renderer renderer = Renderer::forParse(capture.clip);
    std::optional<QString> text = renderer.render(capture.root);
    if (!text || characterCount(*text) <= characterLimit) {
        return text;
    }
    // The limit counts characters as characterCount does, not UTF-16 units, so the cut is left to
    // graphemePrefix, and a plain left() could split a character.
    const QString prefix = graphemePrefix(*text, characterLimit);
    const qsizetype lastBreak = prefix.lastIndexOf(u'\n');
    // The break itself is dropped, so the result ends with a whole line.
    return lastBreak >= 0 ? prefix.left(lastBreak) : prefix;
}

std::optional<QString> parseBlock(const AXCapture& capture, const Rect& rect)
{
    const Renderer renderer = Renderer::forParse(capture.clip);
    const Point middle { rect.midX(), rect.midY() };
    const AXTreeNode* node = &capture.root;
    while (true) {
        // List items take precedence; cards are looked for only where the node has none.
        std::vector<const AXTreeNode*> candidates = renderer.listItems(*node);
        if (candidates.empty()) {
            std::vector<const AXTreeNode*> children;
            for (const AXTreeNode& child : node->children) {
                children.push_back(&child);
            }
            candidates = renderer.cardNodes(children);
            // A single card offers no choice between siblings, so the walk ends here and the
            // present node is rendered, even if that card holds the point.
            if (candidates.size() < 2) {
                break;
            }
        }
        const AXTreeNode* next = nullptr;
        for (const AXTreeNode* candidate : candidates) {
            // Where frames overlap, the first candidate in order wins. A midpoint that falls in a
            // gap between candidates matches none, which ends the walk at the node that contains
            // them all.
            if (candidate->frame && candidate->frame->contains(middle)) {
                next = candidate;
                break;
            }
        }
        if (next == nullptr) {
            break;
        }
        node = next;
    }
    return renderer.render(*node);
}

std::vector<Rect> segmentFrames(const std::vector<Segment>& segments)
{
    std::vector<Rect> frames;
    for (const Segment& segment : segments) {
        if (const Segment::Flow* flow = segment.asFlow()) {
            // The flow's boxes are grouped into paragraphs first, so a paragraph of three lines
            // gives one rectangle, not three.
            for (const Paragraph& paragraph : paragraphs(flow->boxes)) {
                frames.push_back(paragraph.frame);
            }
        } else {
            const auto& blockFrames = segment.asBlock()->frames;
            frames.insert(frames.end(), blockFrames.begin(), blockFrames.end());
        }
    }
    return frames;
}

std::optional<Rect> visibleFrame(const Rect& frame, const std::optional<Rect>& clip, FrameCut cut)
{
    // Without a clip there is nothing to cut to, so `cut` has no effect.
    if (!clip) {
        return coversAPoint(frame) ? std::optional<Rect>(frame) : std::nullopt;
    }
    const Rect visible = frame.intersection(*clip);
    if (visible.isNull() || !coversAPoint(visible)) {
        return std::nullopt;
    }
    // With a frame 100 high of which the clip shows 10, toClip returns the part 10 high and keep
    // returns all 100.
    return cut == FrameCut::toClip ? visible : frame;
}

std::vector<Rect> blockFrames(const AXCapture& capture, FrameCut cut)
{
    const Renderer renderer = Renderer::forParse(capture.clip);
    WalkState state;
    state.withKeys = false;
    renderer.collectSegments(capture.root, state);
    renderer.closeFlow(state, capture.root);
    std::vector<Rect> frames;
    for (const Rect& frame : segmentFrames(state.segments)) {
        if (std::optional<Rect> visible = visibleFrame(frame, capture.clip, cut)) {
            frames.push_back(*visible);
        }
    }
    return frames;
}

bool isVisibleEntry(const Paragraph& entry, const AXCapture& capture)
{
    // Only whether a frame comes back matters here, so the choice of cut doesn't change the
    // answer.
    return !entry.text.isEmpty() && visibleFrame(entry.frame, capture.clip, FrameCut::keep).has_value();
}

} // namespace plim::ContainerParser
