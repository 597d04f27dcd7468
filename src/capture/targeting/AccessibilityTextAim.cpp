#include "capture/targeting/AccessibilityTextAim.h"

#include "capture/elements/AXCalls.h"
#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityListOperations.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/elements/ResilientText.h"
#include "capture/elements/SecureField.h"
#include "capture/elements/TextRangeTarget.h"
#include "capture/parser/ContainerParser.h"
#include "model/TextHelpers.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace plim::AccessibilityTarget {

namespace {

constexpr double smallestAimExtent = 1;
constexpr int childBlockChildren = 2;
constexpr int childBlockBudget = 200;
constexpr double childBlockSeconds = 0.15;

bool withinHalfRow(double y, const Rect& rect)
{
    const double slack = rect.height() / 2;
    return y >= rect.minY() - slack && y <= rect.maxY() + slack;
}

bool isBlank(const QString& text)
{
    return !trimmedOrNil(text).has_value();
}

// The element's visible range when it is sound, else the whole text.
AXRange visibleWindow(ResilientText& text, std::int64_t count)
{
    const std::optional<AXRange> visible = text.visibleRange();
    if (visible && visible->location >= 0 && visible->length >= 1
        && visible->location + visible->length <= count) {
        return *visible;
    }
    return AXRange { 0, count };
}

// Whether a block without children or a value to read makes no text of its own answers: its
// states (hidden, selected) can take text away but never add any, so its capture would make none
// either, and they are left unasked. False where only the capture can tell.
bool isChildlessBlockWithoutText(Accessibility& accessibility, const AXUIElement& block)
{
    static const QStringList own = [] {
        QStringList attributes = captureAttributes();
        attributes.removeAll(QStringLiteral("AXSelected"));
        attributes.removeAll(QStringLiteral("AXHidden"));
        return attributes;
    }();
    const AXResult<std::vector<AXValue>> answer = accessibility.copyMultipleAttributeValues(block, own);
    if (!answer.ok() || answer->size() != std::size_t(own.size())) {
        return false;
    }
    const std::vector<AXValue>& batch = answer.value();
    const auto at = [&](const char* attribute) { return int(own.indexOf(QLatin1String(attribute))); };
    AXTreeNode node;
    node.role = batch[std::size_t(at("AXRole"))].asString();
    if (!node.role || valueRoles().contains(*node.role)
        || !children(accessibility, batch[std::size_t(at("AXChildren"))], block).empty()) {
        return false;
    }
    node.subrole = batch[std::size_t(at("AXSubrole"))].asString();
    node.title = batchString(at("AXTitle"), batch);
    node.label = batchString(at("AXDescription"), batch);
    node.valueDescription = batchString(at("AXValueDescription"), batch);
    if (const AXValue* url = batchAnswer(at("AXURL"), batch)) {
        node.url = url->asURL();
        if (!node.url) {
            if (const std::optional<QString> text = url->asString()) {
                node.url = addressFromText(*text);
            }
        }
    }
    const auto origin = batchValue(at("AXPosition"), AXValueType::cgPoint, batch);
    const auto size = batchValue(at("AXSize"), AXValueType::cgSize, batch);
    if (origin && size) {
        node.frame = Rect(origin->first, origin->second, size->first, size->second);
    }
    AXCapture capture;
    capture.root = std::move(node);
    return !ContainerParser::parse(capture).has_value();
}

// The paragraph at the caret, or at the selection's start, of a text that did not tell what lies
// under the pointer, when it lies under the pointer's row (within half a line): another paragraph
// would be taken for the one pointed at.
std::optional<TextRangeTarget::Aim> caretAim(
    ResilientText& text, const AXCalls& calls, const Rect& frame, Point point)
{
    const std::optional<std::int64_t> count = text.characterCount();
    const std::optional<AXRange> caret = count && *count > 0 ? calls.selectedTextRange() : std::nullopt;
    if (!caret) {
        return std::nullopt;
    }
    const std::int64_t index = std::clamp<std::int64_t>(caret->location, 0, *count - 1);
    const std::optional<TextRangeTarget::Line> line = lineAt(text, index, *count);
    if (!line) {
        return std::nullopt;
    }
    std::optional<TextRangeTarget::Aim> aim
        = aimAround(text, *line, visibleWindow(text, *count), *count, frame);
    const double slack = line->rect.height() / 2;
    if (!aim || point.y < aim->rect.minY() - slack || point.y > aim->rect.maxY() + slack) {
        return std::nullopt;
    }
    return aim;
}

} // namespace

std::optional<TextRangeTarget::Aim> textAim(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, Point point, bool* unanswered)
{
    const std::optional<QString> role = stringAttribute(accessibility, element, QStringLiteral("AXRole"));
    if (!role || !TextRangeTarget::textRoles().contains(*role)) {
        return std::nullopt;
    }
    if (isSecureField(role, readSubrole(accessibility, element))) {
        return std::nullopt;
    }
    const std::optional<Rect> frame = clippedFrame(accessibility, element);
    if (!frame) {
        return std::nullopt;
    }
    // A caller that wants to know of unanswered reads has a late answer asked for again.
    const AXCalls calls(accessibility, element, unanswered != nullptr);
    ResilientText text(calls);
    if (std::optional<TextRangeTarget::Aim> aim = readTextRange(text, point, *frame)) {
        return aim;
    }
    if (calls.unanswered()) {
        // No answer is not "nothing there": the caret stands in for the point.
        if (unanswered != nullptr) {
            *unanswered = true;
        }
        return caretAim(text, calls, *frame, point);
    }
    return childBlockAim(accessibility, clock, element, point, *frame);
}

std::optional<TextRangeTarget::Aim> readTextRange(ResilientText& text, Point point, const Rect& frame)
{
    if (frame.height() < TextRangeTarget::minimumHeight) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> count = text.characterCount();
    if (!count || *count <= 0 || !text.isMultiline(*count)) {
        return std::nullopt;
    }
    std::optional<std::int64_t> index = characterIndex(point, text);
    if (!index) {
        return std::nullopt;
    }
    const AXRange window = visibleWindow(text, *count);
    *index = std::clamp<std::int64_t>(*index, 0, *count - 1);
    if (*index < window.location || *index >= window.location + window.length) {
        return std::nullopt;
    }
    const std::optional<TextRangeTarget::Line> line = lineAt(text, *index, *count);
    if (!line || *index < line->range.location || *index >= line->end()
        || !withinHalfRow(point.y, line->rect)) {
        return std::nullopt;
    }

    return aimAround(text, *line, window, *count, frame);
}

std::optional<TextRangeTarget::Aim> aimAround(ResilientText& text, const TextRangeTarget::Line& line,
    const AXRange& window, std::int64_t characterCount, const Rect& frame)
{
    const bool blankLine = isBlank(line.text);
    std::vector<TextRangeTarget::Line> lines { line };
    if (!blankLine) {
        lines = paragraphLines(text, line, window.location, window.length, characterCount);
        if (lines.size() >= 2 && paragraphEnds(lines).size() >= std::size_t(hardBreaksForMonospaceTest)
            && isMonospaced(text, line, characterCount)) {
            lines = { line };
        }
    }

    const AXRange range { lines.front().range.location, lines.back().end() - lines.front().range.location };
    Rect rect = Rect::null();
    if (lines.size() == 1 && blankLine) {
        rect = Rect(frame.minX(), line.rect.minY(), frame.width(), line.rect.height());
    } else {
        for (const TextRangeTarget::Line& each : lines) {
            rect = rect.unionWith(each.rect);
        }
    }
    rect = rect.intersection(frame);
    if (rect.isNull() || rect.width() < smallestAimExtent || rect.height() < smallestAimExtent) {
        return std::nullopt;
    }

    std::optional<QString> aimed = text.stringForRange(range);
    if (!aimed) {
        QString joined;
        for (const TextRangeTarget::Line& each : lines) {
            joined += each.text;
        }
        aimed = joined;
    }
    return TextRangeTarget::Aim { range, trimmedOrNil(*aimed).value_or(QString()), rect,
        lines.size() == 1 ? TextRangeTarget::Granularity::line : TextRangeTarget::Granularity::paragraph,
        int(lines.size()) };
}

std::optional<TextRangeTarget::Aim> childBlockAim(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, Point point, const Rect& frame)
{
    if (frame.height() < TextRangeTarget::minimumHeight) {
        return std::nullopt;
    }
    const std::vector<AXUIElement> children
        = elementsAttribute(accessibility, element, QStringLiteral("AXChildren"))
              .value_or(std::vector<AXUIElement> {});
    if (children.size() < std::size_t(childBlockChildren)) {
        return std::nullopt;
    }
    // A child's place and size come in one request: this runs on every aim at a text view whose
    // text is not several lines.
    static const QStringList place { QStringLiteral("AXPosition"), QStringLiteral("AXSize") };
    std::optional<AXUIElement> chosen;
    for (const AXUIElement& child : children) {
        const AXResult<std::vector<AXValue>> answer = accessibility.copyMultipleAttributeValues(child, place);
        const bool answered = answer.ok() && answer->size() == std::size_t(place.size());
        const std::optional<Point> origin = answered ? answer->front().asPoint() : std::nullopt;
        const std::optional<Size> extent = answered ? answer->back().asSize() : std::nullopt;
        if (origin && extent && Rect(*origin, *extent).contains(point)) {
            chosen = child;
            break;
        }
    }
    if (!chosen) {
        return std::nullopt;
    }
    const std::optional<Rect> childFrame = elementFrame(accessibility, *chosen);
    if (!childFrame) {
        return std::nullopt;
    }
    const Rect rect = childFrame->intersection(frame);
    if (rect.isNull() || rect.width() < smallestAimExtent || rect.height() < smallestAimExtent) {
        return std::nullopt;
    }
    // The empty viewport a text view answers with, on every aim at the view below its text, is
    // known to give nothing before its states are asked.
    if (isChildlessBlockWithoutText(accessibility, *chosen)) {
        return std::nullopt;
    }
    NodeBudget budget(childBlockBudget);
    std::optional<AXTreeNode> tree = captureTree(accessibility, clock, *chosen, std::nullopt, 0, budget,
        clock.now().addingSeconds(childBlockSeconds), nullptr);
    if (!tree) {
        return std::nullopt;
    }
    AXCapture capture;
    capture.root = std::move(*tree);
    const std::optional<QString> parsed = ContainerParser::parse(capture);
    if (!parsed) {
        return std::nullopt;
    }
    return TextRangeTarget::Aim { AXRange { 0, 0 }, *parsed, rect, TextRangeTarget::Granularity::paragraph,
        1 };
}

std::optional<std::int64_t> characterIndex(Point point, ResilientText& text)
{
    const std::optional<std::int64_t> count = text.characterCount();
    if (!count || *count < 1) {
        return std::nullopt;
    }
    if (const std::optional<AXRange> under = text.rangeForPosition(point);
        under && under->location < *count) {
        const std::optional<Rect> bounds = text.boundsForRange(AXRange { under->location, 1 });
        if (bounds && bounds->height() > 0 && withinHalfRow(point.y, *bounds)) {
            return under->location;
        }
    }
    return searchCharacterIndex(*count, point, text);
}

namespace {

// One bisection over [low, high] for searchCharacterIndex. Applications give some characters no
// box (a line break answers 0 by 0, away from its row; a KDE editor component gives every
// character scrolled out of view none): the nearest character with one stands in for the middle,
// and where none lies near it, the search goes on below that gap, then above it, while `gaps`
// lasts.
class CharacterSearch {
public:
    CharacterSearch(ResilientText& text, Point point)
        : m_text(text)
        , m_point(point)
    {
    }

    std::optional<std::int64_t> within(std::int64_t first, std::int64_t last)
    {
        std::int64_t low = first;
        std::int64_t high = last;
        while (low <= high) {
            const std::int64_t mid = (low + high) / 2;
            std::optional<std::int64_t> probe;
            std::optional<Rect> bounds;
            for (std::int64_t step = 0; step <= boxlessCharactersPassed && !probe; ++step) {
                for (const std::int64_t near : { mid - step, mid + step }) {
                    if (near >= low && near <= high && (bounds = measured(near))) {
                        probe = near;
                        break;
                    }
                }
            }
            if (!probe) {
                // Nothing left but the gap: what lies beside it decides below.
                if (high - low <= 2 * boxlessCharactersPassed) {
                    break;
                }
                if (m_gaps <= 0) {
                    return std::nullopt;
                }
                --m_gaps;
                if (const std::optional<std::int64_t> below = within(low, mid - boxlessCharactersPassed - 1)) {
                    return below;
                }
                return within(mid + boxlessCharactersPassed + 1, high);
            }
            if (bounds->minY() > m_point.y) {
                high = *probe - 1;
            } else if (bounds->maxY() <= m_point.y) {
                low = *probe + 1;
            } else if (bounds->minX() > m_point.x) {
                high = *probe - 1;
            } else if (bounds->maxX() <= m_point.x) {
                low = *probe + 1;
            } else {
                return *probe;
            }
        }
        // Left of the search, then right of it; a character without a box gives way to the
        // nearest one on its side that has one (a point right of a row ending in a boxless break).
        for (const auto& [start, step] :
            { std::pair { high, std::int64_t(-1) }, std::pair { low, std::int64_t(1) } }) {
            for (std::int64_t candidate = start, passed = 0;
                 candidate >= first && candidate <= last && passed <= boxlessCharactersPassed;
                 candidate += step, ++passed) {
                if (const std::optional<Rect> bounds = measured(candidate)) {
                    if (bounds->minY() <= m_point.y && m_point.y < bounds->maxY()) {
                        return candidate;
                    }
                    break;
                }
            }
        }
        return std::nullopt;
    }

private:
    std::optional<Rect> measured(std::int64_t index)
    {
        const std::optional<Rect> bounds = m_text.boundsForRange(AXRange { index, 1 });
        if (!bounds || !(bounds->size.height > 0) || !std::isfinite(bounds->origin.y)) {
            return std::nullopt;
        }
        return bounds;
    }

    ResilientText& m_text;
    Point m_point;
    int m_gaps = boxlessGapsPassed;
};

} // namespace

std::optional<std::int64_t> searchCharacterIndex(
    std::int64_t characterCount, Point point, ResilientText& text)
{
    const AXRange range = visibleWindow(text, characterCount);
    return CharacterSearch(text, point).within(range.location, range.location + range.length - 1);
}

std::optional<TextRangeTarget::Line> lineAt(
    ResilientText& text, std::int64_t index, std::int64_t characterCount)
{
    const std::optional<AXRange> range = text.lineRange(index);
    if (!range || range->location < 0) {
        return std::nullopt;
    }
    return lineOfRange(text, *range, characterCount);
}

std::optional<TextRangeTarget::Line> lineOfRange(
    ResilientText& text, const AXRange& range, std::int64_t characterCount)
{
    if (range.length < 1 || range.location + range.length > characterCount) {
        return std::nullopt;
    }
    const std::optional<QString> lineText = text.stringForRange(range);
    if (!lineText) {
        return std::nullopt;
    }
    const std::optional<Rect> bounds
        = text.boundsForRange(AXRange { range.location, TextRangeTarget::lengthWithoutBreaks(*lineText) });
    if (!TextRangeTarget::isUsableRect(bounds)) {
        return std::nullopt;
    }
    return TextRangeTarget::Line { range, *lineText, *bounds };
}

} // namespace plim::AccessibilityTarget
