/*
 * Recognises a media player in a captured accessibility tree and reads its position, duration,
 * frame and title. observe flattens the tree, requires two buttons and a slider that can be read
 * as time, then finds the player's frame and looks for a title inside it. sliderVerdict works
 * apart from the tree: it compares a later slider reading with the previous one to judge whether
 * playback runs. Intermediate results are pointers into the caller's tree, which must stay alive
 * and unchanged during a call.
 */
#include "capture/media/MediaContext.h"

#include "capture/media/MediaTimeText.h"
#include "model/TextHelpers.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>

namespace plim::MediaContext {

namespace {

const QString buttonRole = QStringLiteral("AXButton");

// Depth first, each node before its children, children in order.
void collect(const AXTreeNode& node, std::vector<const AXTreeNode*>& nodes)
{
    // Stores addresses, not copies, so the list is valid as long as the tree is neither moved nor
    // changed.
    nodes.push_back(&node);
    for (const AXTreeNode& child : node.children)
        collect(child, nodes);
}

// Sliders of other applications may report anything; a value that is not a finite number is no
// reading at all.
std::optional<double> finite(const std::optional<double>& value)
{
    if (value && std::isfinite(*value))
        return value;
    return std::nullopt;
}

std::optional<QString> cleaned(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Blank text becomes none, which lets callers go on to their next source.
    return trimmedOrNil(collapsingWhitespace(*text));
}

// What one slider says about the time. The flag is true when position and duration are the
// slider's own numbers, and false when they were parsed from its description.
struct SliderReading {
    const AXTreeNode* slider = nullptr;
    double position = 0;
    double duration = 0;
    bool sliderReadsSeconds = false;
};

// A slider that says its own times ("1:23 of 4:56"); its numbers are taken instead when its
// maximum agrees with the stated duration, since they are finer than the text.
std::optional<SliderReading> describedSlider(const std::vector<const AXTreeNode*>& sliders)
{
    for (const AXTreeNode* slider : sliders) {
        if (!slider->valueDescription)
            continue;
        const std::optional<TimePair> times = parseTimePair(*slider->valueDescription);
        // A description with a single time gives no duration, so the slider is left to
        // numericSlider.
        if (!times || !times->second)
            continue;
        const std::optional<double> number = finite(slider->number);
        const std::optional<double> maxValue = finite(slider->maxValue);
        // With "1:23 of 4:56" the stated duration is 296 seconds. A maximum of 296.4 agrees within
        // 1, so a value of 83.27 is used as it is; a maximum of 100 does not, and the reading is
        // 83 of 296 from the text.
        if (number && maxValue && std::abs(*maxValue - static_cast<double>(*times->second)) <= 1)
            return SliderReading { slider, *number, *maxValue, true };
        return SliderReading { slider, static_cast<double>(times->first), static_cast<double>(*times->second),
            false };
    }
    return std::nullopt;
}

// Expects lowered text, since the pattern matches case. The word boundaries keep "secondary" from
// counting as "second".
bool namesTimeUnit(const QString& lowered)
{
    static const QRegularExpression unit(
        QStringLiteral(R"(\b(second|minute|hour)s?\b)"), QRegularExpression::UseUnicodePropertiesOption);
    return unit.match(lowered).hasMatch();
}

// A slider whose value and maximum look like seconds: not a volume (0 to 100) or a normalised
// bar, and a description, when there is one, that agrees with the value or speaks of time.
bool readsAsSeconds(const AXTreeNode& slider, double number, double maxValue)
{
    // With no description the maximum alone decides: 240 passes, while 1, 59 and 100 don't.
    if (!slider.valueDescription)
        return maxValue >= 60 && maxValue != 100;
    const QString lowered = slider.valueDescription->toLower();
    if (const std::optional<TimePair> times = parseTimePair(lowered)) {
        const double time = static_cast<double>(times->first);
        // The stated time may lie up to 2 from the value, or else fit under a plausible maximum:
        // 250 stated against a value of 50 still passes with a maximum of 300.
        return std::abs(time - number) <= 2 || (maxValue > 1 && maxValue != 100 && time <= maxValue + 1);
    }
    return namesTimeUnit(lowered);
}

std::optional<SliderReading> numericSlider(const std::vector<const AXTreeNode*>& sliders)
{
    for (const AXTreeNode* slider : sliders) {
        const std::optional<double> number = finite(slider->number);
        const std::optional<double> maxValue = finite(slider->maxValue);
        // The value must lie between 0 and a positive maximum, both ends included; otherwise it
        // can't be a position within a duration.
        if (!number || !maxValue || !(*maxValue > 0) || *number < 0 || *number > *maxValue)
            continue;
        if (readsAsSeconds(*slider, *number, *maxValue))
            return SliderReading { slider, *number, *maxValue, true };
    }
    return std::nullopt;
}

// Totals for one subtree, its top node included, passed from child to parent.
struct PlayerSearch {
    bool containsSlider = false;
    std::int64_t buttons = 0;
};

// Children are searched before their parent is judged, so the innermost fitting node is reached
// first and the slot, once filled, is not overwritten.
PlayerSearch searchPlayer(const AXTreeNode& node, const AXTreeNode& slider, std::optional<Rect>& slot)
{
    PlayerSearch result;
    for (const AXTreeNode& child : node.children) {
        const PlayerSearch below = searchPlayer(child, slider, slot);
        result.containsSlider = result.containsSlider || below.containsSlider;
        result.buttons += below.buttons;
    }
    if (node.role == buttonRole)
        ++result.buttons;
    // The node itself first: a slider whose number is not a number equals nothing by value.
    if (!result.containsSlider && (&node == &slider || node == slider))
        result.containsSlider = true;
    // If the slider shares a bar with one button and the bar's parent adds a second, the parent's
    // frame is taken. A fitting node without a frame leaves the slot to the nearest one above that
    // has a frame.
    if (result.containsSlider && result.buttons > 1 && !slot && node.frame)
        slot = node.frame;
    return result;
}

// Declared ahead for mediaTitle; the definition is in the unnamed namespace further down, which is
// the same namespace within one source file.
std::optional<QString> largestTextOf(const std::vector<const AXTreeNode*>& candidates);

// Goes from the most specific source to the least: first heading, largest text, the root's own
// title or label, page title, window title. The first that gives text wins.
std::optional<QString> mediaTitle(const AXCapture& capture, const std::vector<const AXTreeNode*>& nodes,
    const std::optional<Rect>& playerFrame)
{
    std::vector<const AXTreeNode*> candidates;
    // Grown by a point on each side so that text flush with the player's edge still counts as
    // inside. Once there is a player frame, nodes without a frame are left out; without one, all
    // nodes are candidates.
    const std::optional<Rect> area = playerFrame ? std::optional(playerFrame->insetBy(-1, -1)) : std::nullopt;
    for (const AXTreeNode* node : nodes) {
        if (!area || (node->frame && area->contains(*node->frame)))
            candidates.push_back(node);
    }
    for (const AXTreeNode* candidate : candidates) {
        if (candidate->role == QStringLiteral("AXHeading")) {
            if (std::optional<QString> text = headingText(*candidate))
                return text;
            // The first heading alone is asked; if it is blank, the largest text comes next, not
            // another heading.
            break;
        }
    }
    if (std::optional<QString> text = largestTextOf(candidates))
        return text;
    const AXTreeNode& root = capture.root;
    // A window's title is held back to the last step, so that the page title goes before it.
    if (root.role != QStringLiteral("AXWindow")) {
        if (std::optional<QString> text = cleaned(root.title))
            return text;
        if (std::optional<QString> text = cleaned(root.label))
            return text;
    }
    if (capture.pageTitle) {
        if (std::optional<QString> text = trimmedOrNil(cleanTitle(*capture.pageTitle, capture.pageURL)))
            return text;
    }
    if (capture.windowTitle) {
        if (std::optional<QString> text = trimmedOrNil(cleanTitle(*capture.windowTitle, std::nullopt)))
            return text;
    }
    return std::nullopt;
}

bool containsLetter(const QString& text)
{
    // Goes by code points, since a letter outside the basic plane is two UTF-16 units and neither
    // is a letter by itself.
    for (char32_t scalar : text.toUcs4())
        if (QChar::isLetter(scalar))
            return true;
    return false;
}

QString firstLine(const QString& text)
{
    static const QRegularExpression lineBreak(
        QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    // Text that begins with a break gives an empty line, which largestTextOf then drops.
    const qsizetype end = text.indexOf(lineBreak);
    return end < 0 ? text : text.left(end);
}

} // namespace

std::optional<MediaObservation> observe(const AXCapture& capture)
{
    std::vector<const AXTreeNode*> nodes;
    collect(capture.root, nodes);

    std::int64_t buttons = 0;
    std::vector<const AXTreeNode*> sliders;
    for (const AXTreeNode* node : nodes) {
        if (node->role == buttonRole)
            ++buttons;
        else if (node->role == QStringLiteral("AXSlider"))
            sliders.push_back(node);
    }
    // searchPlayer asks for two buttons as well, so with fewer no node could become the player.
    if (buttons < 2)
        return std::nullopt;

    // Runs over all sliders before numbers are considered, so a later slider that states its times
    // beats an earlier one with plausible numbers.
    std::optional<SliderReading> reading = describedSlider(sliders);
    if (!reading)
        reading = numericSlider(sliders);
    if (!reading)
        return std::nullopt;

    MediaObservation observation;
    observation.positionSeconds = reading->position;
    observation.durationSeconds = reading->duration;
    observation.sliderReadsSeconds = reading->sliderReadsSeconds;
    // True for a position of 83.4, false for 83.
    observation.isFractional = reading->position != std::round(reading->position);
    observation.seekFrame = reading->slider->frame;
    // Must come before the title, whose search is confined to this frame.
    observation.playerFrame = findPlayer(capture.root, *reading->slider);
    observation.title = mediaTitle(capture, nodes, observation.playerFrame);
    return observation;
}

SliderRefresh sliderVerdict(std::optional<double> newReading, Confirmation confirmation,
    std::optional<double> duration, double previousReading, double elapsed)
{
    // A missing, non-finite or negative reading proves neither playing nor paused.
    if (!newReading || !std::isfinite(*newReading) || *newReading < 0)
        return SliderRefresh::unverified();
    // One second of slack for a value that runs slightly past the end: with a duration of 296, 297
    // is accepted and 297.5 is not.
    if (duration && *newReading > *duration + 1)
        return SliderRefresh::unverified();
    // Movement either way counts, so a jump back reads as playing too. From 83.00 to 83.01 is
    // enough; a change of 0.005 or less is taken as standing still.
    if (std::abs(*newReading - previousReading) > 0.005)
        return SliderRefresh::playing(*newReading);
    // A still slider may just not have been updated yet, so paused needs both enough elapsed time
    // and a given confirmation.
    if (elapsed >= settleInterval && confirmation == Confirmation::given)
        return SliderRefresh::paused(*newReading);
    return SliderRefresh::unverified();
}

std::optional<Rect> findPlayer(const AXTreeNode& root, const AXTreeNode& slider)
{
    std::optional<Rect> slot;
    searchPlayer(root, slider, slot);
    // Empty when no node with a frame holds both the slider and two buttons.
    return slot;
}

std::optional<QString> headingText(const AXTreeNode& heading)
{
    if (std::optional<QString> title = cleaned(heading.title))
        return title;
    std::vector<const AXTreeNode*> nodes;
    // The list starts with the heading itself, so its own value goes before those of its
    // descendants.
    collect(heading, nodes);
    for (const AXTreeNode* node : nodes)
        if (std::optional<QString> value = cleaned(node->value))
            return value;
    return std::nullopt;
}

std::optional<QString> largestText(const std::vector<AXTreeNode>& candidates)
{
    // The pointers refer to the caller's vector and are used within this call only.
    std::vector<const AXTreeNode*> pointers;
    pointers.reserve(candidates.size());
    for (const AXTreeNode& candidate : candidates)
        pointers.push_back(&candidate);
    return largestTextOf(pointers);
}

namespace {

std::optional<QString> largestTextOf(const std::vector<const AXTreeNode*>& candidates)
{
    // Takes a closing time and a one-word label before it off the line: "Intro 3:45" becomes
    // "Intro", and "Song Duration: 3:45" becomes "Song".
    static const QRegularExpression trailingClock(QStringLiteral(R"(\s*(\p{L}+:\s*)?\d{1,2}(:\d{2}){1,2}$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    std::optional<QString> best;
    double bestHeight = 0;
    for (const AXTreeNode* candidate : candidates) {
        const AXTreeNode& node = *candidate;
        if (node.role != QStringLiteral("AXStaticText") || !node.value)
            continue;
        QString line = collapsingWhitespace(firstLine(*node.value));
        const QRegularExpressionMatch clock = trailingClock.match(line);
        if (clock.hasMatch())
            line.remove(clock.capturedStart(), clock.capturedLength());
        const std::optional<QString> text = trimmedOrNil(line);
        // Drops lines without a letter, such as a lone "42" or a time that was cut away entirely.
        if (!text || !containsLetter(*text))
            continue;
        const double height = node.frame ? node.frame->height() : 0;
        // Frame height stands for text size. On a tie the earlier text stays, and a text without a
        // frame counts as height 0, so it wins only until a taller one follows.
        if (!best || height > bestHeight) {
            best = text;
            bestHeight = height;
        }
    }
    return best;
}

} // namespace

} // namespace plim::MediaContext
