/*
 * Turns a multi-line text element into one AXStaticText node per line, ready to be used as
 * children in the parser's tree. Attributes the caller already holds are tested first, then the
 * visible part is worked out, and only after that is the element itself queried through
 * ResilientText.
 */
#include "capture/parser/TextLineNodes.h"

#include "capture/elements/AXCalls.h"
#include "capture/elements/ResilientText.h"
#include "capture/elements/TextRangeTarget.h"
#include "capture/parser/TextRangeTargetLineBlock.h"

namespace plim {

TextLineNodes::TextLineNodes(Accessibility& accessibility)
    : m_accessibility(accessibility)
{
}

std::optional<std::vector<AXTreeNode>> TextLineNodes::lineNodes(const AXUIElement& element,
    const std::optional<QString>& role, const std::optional<QString>& subrole,
    std::optional<std::int64_t> characterCount, const std::optional<Rect>& frame,
    const std::optional<Rect>& clip, const std::function<bool()>& shouldStop, bool& unanswered) const
{
    // A password field is refused even when its role, length and frame would qualify.
    if (!role || !TextRangeTarget::textRoles().contains(*role)
        || subrole == QStringLiteral("AXSecureTextField") || !characterCount || *characterCount < 1 || !frame
        || frame->height() < TextRangeTarget::minimumHeight) {
        return std::nullopt;
    }
    // Stays empty without a clip, so the line read is then not narrowed to a region.
    std::optional<Rect> visible;
    if (clip) {
        visible = clip->intersection(*frame);
        if (visible->isEmpty()) {
            return std::nullopt;
        }
    }
    const AXCalls calls(m_accessibility, element);
    ResilientText text(calls);
    const std::optional<std::vector<TextRangeTarget::Line>> lines
        = text.visibleLines(visible, TextRangeTarget::largestLineCount, shouldStop);
    // Set before the result is tested, so the caller learns of unanswered calls even when no lines
    // came back; the earlier returns leave the flag untouched.
    unanswered = calls.unanswered();
    if (!lines) {
        return std::nullopt;
    }
    std::vector<AXTreeNode> nodes;
    nodes.reserve(lines->size());
    for (const TextRangeTarget::Line& line : *lines) {
        AXTreeNode node;
        node.role = QStringLiteral("AXStaticText");
        // This marker is what TextualNodes::extent compares against to recognise a run of lines.
        node.subrole = TextRangeTarget::lineNodeSubrole();
        node.value = line.text;
        node.frame = line.rect;
        nodes.push_back(std::move(node));
    }
    return nodes;
}

} // namespace plim
