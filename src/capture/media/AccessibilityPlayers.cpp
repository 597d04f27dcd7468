/*
 * Looks for media players, captions and media file names in the accessibility tree around an
 * element. The searches climb to an ancestor of limited area or start at the window, capture a
 * tree there under a node budget and a deadline, put it into a copy of the base capture and hand
 * that to MediaContext or ContainerParser. wantsDeeperRead works on a finished observation and
 * reads nothing from the application. The window search can also consult and update a record of
 * windows found without a player.
 */
#include "capture/media/AccessibilityPlayers.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/media/MediaContext.h"
#include "capture/media/PlayerlessWindows.h"
#include "capture/parser/ContainerParser.h"
#include "model/TextHelpers.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"

namespace plim::AccessibilityTarget {

namespace {

constexpr double playerAreaFactor = 2.5;
constexpr int playerSteps = 4;
constexpr double playerAncestorFactor = 1.5;
constexpr int playerBudget = 400;
constexpr double playerSeconds = 0.15;
constexpr int windowBudget = 600;
constexpr double windowSeconds = 0.2;
constexpr int captionSteps = 6;
constexpr double captionAreaFactor = 6;
constexpr int captionBudget = 400;
constexpr double captionSeconds = 0.2;
constexpr double largeImageShare = 0.5;
constexpr int webAreaSearch = 64;

double area(const Rect& rect)
{
    return rect.width() * rect.height();
}

// A missing frame counts as area 0, so attachMedia treats a pointed element without one as smaller
// than a player that has a size.
double area(const std::optional<Rect>& rect)
{
    return rect ? area(*rect) : 0;
}

// Copies the base so that its clip, titles and page address stay with the new root; the caller's
// base is not changed.
AXCapture withRoot(const AXCapture& base, AXTreeNode root)
{
    AXCapture capture = base;
    capture.root = std::move(root);
    return capture;
}

// The deadline runs from this call, so time already spent on climbing to the element is not taken
// from it.
std::optional<AXTreeNode> capture(
    Accessibility& accessibility, const Clock& clock, const AXUIElement& element, int nodes, double seconds)
{
    NodeBudget budget(nodes);
    return captureTree(
        accessibility, clock, element, std::nullopt, 0, budget, clock.now().addingSeconds(seconds), nullptr);
}

// The last ancestor within `steps` whose area is at most `limit`; the climb stops at a container,
// at an ancestor without a frame and at one larger than the limit.
std::optional<AXUIElement> boundedAncestor(
    Accessibility& accessibility, const AXUIElement& element, int steps, double limit)
{
    std::optional<AXUIElement> candidate;
    AXUIElement current = element;
    for (int step = 0; step < steps; ++step) {
        const std::optional<AXUIElement> parent
            = elementAttribute(accessibility, current, QStringLiteral("AXParent"));
        if (!parent) {
            break;
        }
        // A parent whose role can't be read ends the climb like a container does, since it can't
        // be told apart from one.
        const std::optional<QString> role = stringAttribute(accessibility, *parent, QStringLiteral("AXRole"));
        if (!role || containerRoles().contains(*role)) {
            break;
        }
        const std::optional<AXValue> position
            = valueAttribute(accessibility, *parent, QStringLiteral("AXPosition"));
        const std::optional<AXValue> size = valueAttribute(accessibility, *parent, QStringLiteral("AXSize"));
        const std::optional<Point> origin = position ? position->asPoint() : std::nullopt;
        const std::optional<Size> extent = size ? size->asSize() : std::nullopt;
        if (!origin || !extent) {
            break;
        }
        // An ancestor exactly at the limit still passes.
        if (area(Rect(*origin, *extent)) > limit) {
            break;
        }
        // Set after the tests have passed, so a later failure returns the last good ancestor, and
        // a failure at the first parent returns none.
        candidate = parent;
        current = *parent;
    }
    return candidate;
}

} // namespace

bool namesMediaFile(const QString& name, const MediaAddressTest& isMediaAddress)
{
    // An empty std::function throws when called, so it is tested first. A slash is refused because
    // the text must be a single name, not a path.
    if (!isMediaAddress || name.isEmpty() || name.contains(u'/')) {
        return false;
    }
    // An address of the bare name under the root: the test reads its extension, and the name
    // reaches nothing else.
    return isMediaAddress(QUrl::fromLocalFile(QStringLiteral("/") + name));
}

// The first check that applies decides. Selected text rules a deeper read out, and media found
// already calls for one just when its position is unknown; the later checks see observations with
// neither.
bool wantsDeeperRead(const AXObservation& observation, const MediaAddressTest& isMediaAddress,
    const ContextItemTest& hasContextItem)
{
    if (observation.selectedText && trimmedOrNil(*observation.selectedText)) {
        return false;
    }
    if (observation.media) {
        return !observation.media->positionSeconds.has_value();
    }
    if (observation.documentURL && isMediaAddress && isMediaAddress(*observation.documentURL)) {
        return true;
    }
    if (observation.pointed) {
        for (const std::optional<QString>& text :
            { observation.pointed->title, observation.pointed->label }) {
            const std::optional<QString> trimmed = text ? trimmedOrNil(*text) : std::nullopt;
            if (trimmed) {
                if (namesMediaFile(*trimmed, isMediaAddress)) {
                    return true;
                }
                // The first text that isn't blank settles this check: a title "Holiday" keeps a
                // label "clip.mp4" from being tried.
                break;
            }
        }
    }
    if (hasContextItem && !hasContextItem(observation)) {
        return true;
    }
    const std::optional<AXNodeSnapshot>& pointed = observation.pointed;
    // A bare image of 800 by 600 (480000) in a window of 1200 by 800 (960000) is exactly half of
    // it and qualifies. Without both frames there is no share to compare.
    return pointed && pointed->isBareImage() && pointed->frame && observation.windowFrame
        && area(*pointed->frame) >= largeImageShare * area(*observation.windowFrame);
}

// Tries the tree already read before paying for another read. A player found there but refused for
// its size ends the search; the ancestors are tried when the tree is absent or shows no media.
std::optional<MediaObservation> elementMedia(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& element, const std::optional<AXTreeNode>& tree, const std::optional<Rect>& frame,
    const AXCapture& base)
{
    if (tree) {
        if (std::optional<MediaObservation> media = MediaContext::observe(withRoot(base, *tree))) {
            if (media->playerFrame && media->playerFrame->width() > 0 && media->playerFrame->height() > 0
                && frame) {
                // A small control holding a tiny player is not the player.
                return area(*media->playerFrame) * playerAreaFactor >= area(*frame) ? media : std::nullopt;
            }
            return media;
        }
    }
    // The area limit of the climb is derived from this frame, so a missing or nearly empty one
    // leaves nothing to climb by.
    if (!frame || frame->width() < 1 || frame->height() < 1) {
        return std::nullopt;
    }
    // An element of 400 by 200 allows ancestors up to 120000, which keeps the climb from reaching
    // a much larger part of the window.
    const std::optional<AXUIElement> candidate
        = boundedAncestor(accessibility, element, playerSteps, playerAncestorFactor * area(*frame));
    if (!candidate) {
        return std::nullopt;
    }
    std::optional<AXTreeNode> around = capture(accessibility, clock, *candidate, playerBudget, playerSeconds);
    if (!around) {
        return std::nullopt;
    }
    return MediaContext::observe(withRoot(base, std::move(*around)));
}

std::optional<MediaObservation> windowMedia(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& window, const AXCapture& base, PlayerlessWindows* known)
{
    // Read before the tree, so that a change made while it is read ends what is recorded of it.
    const std::optional<std::uint64_t> stamp = known ? accessibility.structureStamp(window) : std::nullopt;
    if (known && known->isPlayerless(window, stamp)) {
        return std::nullopt;
    }
    // Held in a local because it is compared again after the read, to tell whether time ran out.
    const Date deadline = clock.now().addingSeconds(windowSeconds);
    NodeBudget budget(windowBudget);
    std::optional<AXTreeNode> tree
        = captureTree(accessibility, clock, window, std::nullopt, 0, budget, deadline, nullptr);
    // A failed read says nothing about the window, so the record is left as it was.
    if (!tree) {
        return std::nullopt;
    }
    std::optional<MediaObservation> media = MediaContext::observe(withRoot(base, std::move(*tree)));
    if (known) {
        if (media) {
            // A player has turned up, so an earlier note that the window has none must go.
            known->forget(window);
        } else if (stamp && clock.now() < deadline) {
            // Cut short by the budget alone, the read is the same each time the tree is.
            known->notePlayerless(window, *stamp);
        }
    }
    return media;
}

// Applies the media reader without elementMedia's size test, so it can be true for a tree whose
// player elementMedia refuses. The tree is copied for the purpose.
bool treeShowsMedia(const std::optional<AXTreeNode>& tree, const AXCapture& base)
{
    return tree && MediaContext::observe(withRoot(base, *tree)).has_value();
}

void attachMedia(const MediaObservation& media, const std::optional<Rect>& windowFrame,
    AXObservation& observation, const AXNodeSnapshot& pointed)
{
    observation.media = media;
    if (media.playerFrame && windowFrame && area(pointed.frame) < area(*media.playerFrame)) {
        // The part of a player beyond the window can't be seen: one 600 wide with 200 past the
        // edge gives a width of 400. An overlap under 1 point either way leaves visibleFrame
        // unchanged.
        const Rect visible = media.playerFrame->intersection(*windowFrame);
        if (!visible.isNull() && visible.width() >= 1 && visible.height() >= 1) {
            observation.visibleFrame = visible;
        }
    }
}

std::optional<QString> captionNearImage(Accessibility& accessibility, const Clock& clock,
    const AXUIElement& image, const AXCapture& base, const Rect& imageFrame)
{
    const double imageArea = area(imageFrame);
    // An image of 100 by 50 (5000) allows ancestors up to 30000. For an area of 1 or less the
    // factor itself is the limit, since a product with 0 would refuse each ancestor that has a
    // size.
    const double limit = imageArea <= 1 ? captionAreaFactor : captionAreaFactor * imageArea;
    const std::optional<AXUIElement> candidate = boundedAncestor(accessibility, image, captionSteps, limit);
    if (!candidate) {
        return std::nullopt;
    }
    std::optional<AXTreeNode> tree = capture(accessibility, clock, *candidate, captionBudget, captionSeconds);
    if (!tree) {
        return std::nullopt;
    }
    return ContainerParser::parseBlock(withRoot(base, std::move(*tree)), imageFrame);
}

std::optional<QString> mediaFileName(
    Accessibility& accessibility, const AXUIElement& element, const MediaAddressTest& isMediaAddress)
{
    // A role that can't be read compares unequal to the text role and ends here as well.
    if (stringAttribute(accessibility, element, QStringLiteral("AXRole")) != QStringLiteral("AXStaticText")) {
        return std::nullopt;
    }
    const std::optional<QString> value = stringAttribute(accessibility, element, QStringLiteral("AXValue"));
    const std::optional<QString> trimmed = value ? trimmedOrNil(*value) : std::nullopt;
    if (!trimmed || !namesMediaFile(*trimmed, isMediaAddress)) {
        return std::nullopt;
    }
    // The trimmed name is returned, not the value as the element gave it.
    return trimmed;
}

std::optional<QString> mediaFileTitle(
    Accessibility& accessibility, const AXUIElement& window, const MediaAddressTest& isMediaAddress)
{
    // Looks at the window's direct children in order, not deeper, and the first media file name
    // wins. A failed read counts as no children. value_or returns the vector by value, so it lives
    // as long as the loop.
    for (const AXUIElement& child : elementsAttribute(accessibility, window, QStringLiteral("AXChildren"))
                                        .value_or(std::vector<AXUIElement> {})) {
        if (std::optional<QString> name = mediaFileName(accessibility, child, isMediaAddress)) {
            return name;
        }
    }
    return std::nullopt;
}

// Titles and address stay empty where no window or web area is found or the attribute can't be
// read; the capture is returned in either case.
AXCapture makeCapture(Accessibility& accessibility, const AXUIElement& element,
    const std::optional<Rect>& clip, AXTreeNode tree)
{
    AXCapture result;
    result.clip = clip;
    result.root = std::move(tree);
    if (const std::optional<AXUIElement> holder = window(accessibility, element)) {
        result.windowTitle = stringAttribute(accessibility, *holder, QStringLiteral("AXTitle"));
    }
    if (const std::optional<AXUIElement> web
        = ancestor(accessibility, element, QStringLiteral("AXWebArea"), webAreaSearch)) {
        result.pageTitle = stringAttribute(accessibility, *web, QStringLiteral("AXTitle"));
        result.pageURL = urlAttribute(accessibility, *web, QStringLiteral("AXURL"));
    }
    return result;
}

} // namespace plim::AccessibilityTarget
