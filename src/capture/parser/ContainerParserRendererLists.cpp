/*
 * Renders the items of a list into one block segment. Items may lack usable frames, so listSegment
 * first learns templates from items whose text positions are known, recording which path key falls
 * on which line, and then lends the best match to each item as it is rendered. Path keys tie the
 * two steps together: collectTextPaths gathers them for learning and again for picking. One
 * TextualNodes memory serves the whole list, and items are joined under headings until the
 * character limit is reached.
 */
#include "capture/parser/ContainerParser.h"
#include "capture/parser/ContainerParserBasics.h"
#include "capture/parser/ContainerParserLayout.h"
#include "capture/parser/ContainerParserNodeText.h"
#include "capture/parser/ContainerParserRenderer.h"
#include "capture/parser/ContainerParserTemplate.h"
#include "capture/parser/ContainerParserTextMeasure.h"
#include "model/TextHelpers.h"

#include <QStringList>

namespace plim::ContainerParser {

namespace {

// Limits the templates learned, not the items tried: an item that yields no template does not
// count.
constexpr std::size_t mostTemplates = 12;
// Length of the blank line between sections, two line feeds.
constexpr qsizetype itemSeparatorLength = 2;

} // namespace

bool containsHeading(const AXTreeNode& node)
{
    std::vector<const AXTreeNode*> pending { &node };
    while (!pending.empty()) {
        const AXTreeNode* current = pending.back();
        pending.pop_back();
        if (current->role == QStringLiteral("AXHeading")) {
            return true;
        }
        for (const AXTreeNode& child : current->children) {
            pending.push_back(&child);
        }
    }
    return false;
}

std::vector<std::pair<QString, const AXTreeNode*>> Renderer::collectTextPaths(
    const AXTreeNode& node, const QString& key) const
{
    TextualNodes textual(nodeTexts());
    return collectTextPaths(node, key, textual);
}

std::vector<std::pair<QString, const AXTreeNode*>> Renderer::collectTextPaths(
    const AXTreeNode& node, const QString& key, TextualNodes& textual) const
{
    std::vector<std::pair<QString, const AXTreeNode*>> paths;
    NodeTexts& texts = textual.texts();
    std::vector<std::pair<const AXTreeNode*, QString>> pending { { &node, key } };
    while (!pending.empty()) {
        // The entry is moved into locals before pop_back destroys it.
        auto [current, currentKey] = std::move(pending.back());
        pending.pop_back();
        // An empty key marks the start node, which is walked even when it is a list or table
        // itself. Under a key, tables and lists are left out, because they are rendered as blocks
        // and not as lines of running text.
        if (!currentKey.isEmpty()) {
            const bool isTable = current->role && isTableRole(*current->role);
            if (isTable || !listItems(*current, &textual).empty()) {
                continue;
            }
        }
        if (texts.ownText(*current)) {
            paths.emplace_back(currentKey, current);
        }
        const QStringList keys = childKeys(*current, currentKey, &textual);
        for (std::size_t i = current->children.size(); i-- > 0;) {
            pending.emplace_back(&current->children[i], keys[static_cast<qsizetype>(i)]);
        }
    }
    return paths;
}

std::optional<Renderer::Template> Renderer::learnTemplate(const AXTreeNode& item) const
{
    TextualNodes textual(nodeTexts());
    return learnTemplate(item, textual);
}

std::optional<Renderer::Template> Renderer::learnTemplate(const AXTreeNode& item, TextualNodes& textual) const
{
    const auto paths = collectTextPaths(item, QString(), textual);
    if (paths.empty()) {
        return std::nullopt;
    }
    for (const auto& [key, node] : paths) {
        // One text without a known place would make the learned lines unreliable, so the whole
        // item is refused. Tiny frames are let through, since they mark text that is present but
        // not shown.
        if (!node->frame || !(hasUsableFrame(node->frame) || isTiny(node->frame))) {
            return std::nullopt;
        }
    }

    // What the item's walk puts out is thrown away; only where its running text stands counts.
    // So the walk gets a memory of its own (the lines a nested list would put out must not count
    // as seen in the real render) and does not build nested lists at all.
    Renderer learner = *this;
    learner.seen = std::make_shared<SeenLines>();
    WalkState state;
    state.purpose = WalkPurpose::layout;
    state.textual = &textual;
    learner.collectSegments(item, state);
    learner.closeFlow(state, item);

    Template layout;
    int line = 0;
    for (const Segment& segment : state.segments) {
        const Segment::Flow* flow = segment.asFlow();
        if (flow == nullptr) {
            continue;
        }
        for (const Line& boxes : lines(flow->boxes)) {
            for (const TextBox& box : boxes) {
                layout.lineOf.insert(box.key, line);
                if (box.isBadge) {
                    layout.badges.insert(box.key);
                }
            }
            ++line;
        }
    }
    for (const auto& [key, node] : paths) {
        layout.keys.insert(key);
        // A text that was found by its path but landed on no line is remembered as hidden, so that
        // templateText leaves it out of items built alike.
        if (!layout.lineOf.contains(key)) {
            layout.hidden.insert(key);
        }
    }
    return layout;
}

std::optional<Segment> Renderer::listSegment(const std::vector<const AXTreeNode*>& items) const
{
    std::vector<const AXTreeNode*> kept;
    for (const AXTreeNode* item : items) {
        if (!item->containsTruncated()) {
            kept.push_back(item);
        }
    }

    // The items are rendered one level deeper.
    Renderer inner = *this;
    // enterNode compares this depth with deepestNestedList, which is what ends the recursion
    // through nested lists.
    inner.listDepth = listDepth + 1;

    // The items' subtrees are looked at for text several times; one memory serves them all.
    TextualNodes textual(inner.nodeTexts());
    std::vector<Template> templates;
    for (const AXTreeNode* item : kept) {
        if (templates.size() == mostTemplates) {
            break;
        }
        if (std::optional<Template> learned = inner.learnTemplate(*item, textual)) {
            templates.push_back(std::move(*learned));
        }
    }
    const bool hasHeadings = std::any_of(
        kept.begin(), kept.end(), [](const AXTreeNode* item) { return containsHeading(*item); });

    // With headings in the list, an item that has one opens a section and the items after it join
    // that section. Without headings each item is a section.
    struct Section {
        QString text;
        std::optional<Rect> frame;
    };
    std::vector<Section> sections;
    std::vector<Rect> frames;
    qsizetype budget = 0;
    for (const AXTreeNode* item : kept) {
        QSet<QString> keys;
        for (const auto& [key, node] : inner.collectTextPaths(*item, QString(), textual)) {
            keys.insert(key);
        }
        const Template* layout = Template::pick(templates, keys);

        Renderer itemRenderer = inner;
        if (clip && !inner.textBoxes(*item, nullptr, 1).empty() && hasUsableFrame(item->frame)) {
            // An item that shows at all is rendered with its own frame as the clip, so one cut by
            // the screen edge is still given in full.
            itemRenderer = inner.withClip(item->frame);
        }
        std::optional<QString> text = itemRenderer.cardText(*item);
        // The card form is preferred; the template only matters for the segment walk.
        if (!text) {
            text = itemRenderer.renderSegments(*item, layout);
        }
        if (!text) {
            continue;
        }

        const qsizetype sum = budget + characterCount(*text) + itemSeparatorLength;
        // The first item is kept whatever its length, so that a long one does not empty the list.
        // After that the first item over the limit ends the list, even if a later one would fit,
        // which leaves no gap. Two items of 100 characters bring the budget to 204.
        if (sum > characterLimit && !sections.empty()) {
            break;
        }
        budget = sum;

        if (!hasHeadings || containsHeading(*item) || sections.empty()) {
            sections.push_back(Section { *text, item->frame });
        } else {
            Section& section = sections.back();
            section.text += u'\n' + *text;
            // A section that began without a frame stays without one: its text is in the block,
            // but it gives no paragraph.
            if (section.frame && item->frame) {
                section.frame = section.frame->unionWith(*item->frame);
            }
        }
        // These are the frames of the single items, while the block's paragraphs carry the joined
        // frames of whole sections.
        if (item->frame) {
            frames.push_back(*item->frame);
        }
    }
    if (sections.empty()) {
        return std::nullopt;
    }
    Segment::Block block;
    QStringList texts;
    for (const Section& section : sections) {
        texts.append(section.text);
        if (section.frame) {
            block.parts.push_back(Paragraph { *section.frame, section.text });
        }
    }
    block.text = texts.join(QStringLiteral("\n\n"));
    block.frames = std::move(frames);
    return Segment::block(std::move(block));
}

} // namespace plim::ContainerParser
