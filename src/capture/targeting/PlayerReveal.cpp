/*
 * Works at a screen point on the calling thread, in two ways: bringing a media player's hidden
 * controls into view, and capturing the accessibility tree under the point. The reveal checks that
 * the pointer is still there and that no player shows yet, nudges the pointer, then reads the
 * window repeatedly until a player is observed. The capture climbs from the described element
 * through a requested number of parents and reads the tree from there. Neither keeps a result
 * between calls.
 */
#include "capture/targeting/PlayerReveal.h"

#include "capture/elements/AccessibilityAttributes.h"
#include "capture/elements/AccessibilityCoordinates.h"
#include "capture/elements/AccessibilityHitTest.h"
#include "capture/media/AccessibilityPlayers.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/AccessibilityTargetSearch.h"
#include "capture/elements/AccessibilityTreeCapture.h"
#include "capture/media/MediaContext.h"
#include "capture/elements/PointerNudge.h"
#include "platform/Accessibility.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Screens.h"
#include "platform/Sleeper.h"

#include <cmath>

namespace plim {

namespace {

constexpr double pointerTolerance = 2;
constexpr double revealTimeout = 0.1;
// The caller waits through the attempts: their sleeps and tree reads alone can take about 6 ×
// (0.04 + 0.2) = 1.44 s.
constexpr int revealAttempts = 6;
constexpr double attemptInterval = 0.04;
constexpr int windowBudget = 600;
constexpr double windowSeconds = 0.2;
constexpr double captureTimeout = 1.0;
constexpr int captureBudget = 6000;
constexpr double captureSeconds = 5;

} // namespace

PlayerReveal::PlayerReveal(Facilities facilities)
    : m_facilities(facilities)
{
}

// True only when a player was observed after the nudge. False does not mean there is no player: it
// is also the answer when the controls were showing already.
bool PlayerReveal::revealPlayerControls(Point screenPoint)
{
    Accessibility& ax = m_facilities.accessibility;
    const Point axPoint = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
    // Both spaces share x and flip y alike, so the distance per axis is the same in either.
    const std::optional<Point> pointer = m_facilities.eventSystem.pointerLocation();
    // Each axis is tested on its own, so a pointer 2 right and 2 down of the point, about 2.8
    // away, still passes.
    if (!pointer || std::fabs(pointer->x - axPoint.x) > pointerTolerance
        || std::fabs(pointer->y - axPoint.y) > pointerTolerance) {
        return false;
    }
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(revealTimeout);
    const AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, axPoint);
    // A hit test that is busy or finds nothing does not end the reveal: the loop after the nudge
    // makes its own.
    if (hit.kind == AccessibilityTarget::HitResult::Kind::element) {
        if (const std::optional<AXUIElement> window = AccessibilityTarget::window(ax, hit.element)) {
            if (AccessibilityTarget::windowMedia(ax, m_facilities.clock, *window, AXCapture {})) {
                return false; // the controls are already showing
            }
        }
    }
    if (!m_facilities.nudge.nudge()) {
        return false;
    }
    for (int attempt = 0; attempt < revealAttempts; ++attempt) {
        m_facilities.sleeper.sleep(attemptInterval);
        // Worked out afresh from the current screen height: with a height of 900, a y of 100
        // becomes 800.
        const Point again { screenPoint.x, m_facilities.screens.firstScreenHeight() - screenPoint.y };
        const AccessibilityTarget::HitResult found
            = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, std::nullopt, again);
        // A miss costs this attempt only; the next may succeed once the window answers.
        if (found.kind != AccessibilityTarget::HitResult::Kind::element) {
            continue;
        }
        const std::optional<AXUIElement> window = AccessibilityTarget::window(ax, found.element);
        if (!window) {
            continue;
        }
        // Budget and deadline start anew, so a slow read leaves the next attempt its full share.
        AccessibilityTarget::NodeBudget budget(windowBudget);
        std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(ax, m_facilities.clock, *window,
            std::nullopt, 0, budget, m_facilities.clock.now().addingSeconds(windowSeconds), nullptr);
        if (!tree) {
            continue;
        }
        AXCapture capture;
        capture.root = std::move(*tree);
        // Any observed player is enough here, whether or not its slider reads seconds.
        if (MediaContext::observe(capture)) {
            return true;
        }
    }
    return false;
}

std::optional<AXCapture> PlayerReveal::captureAt(
    std::optional<ProcessId> target, int levels, Point screenPoint)
{
    Accessibility& ax = m_facilities.accessibility;
    if (!AccessibilityTarget::isTrusted(ax)) {
        return std::nullopt;
    }
    AXUIElement systemWide = ax.createSystemWide();
    systemWide.setMessagingTimeout(captureTimeout);
    const Point axPoint = AccessibilityTarget::axPoint(m_facilities.screens, screenPoint);
    const AccessibilityTarget::HitResult hit
        = AccessibilityTarget::hitTest(ax, m_facilities.workspace, systemWide, target, axPoint);
    if (hit.kind != AccessibilityTarget::HitResult::Kind::element) {
        return std::nullopt;
    }
    AXUIElement element
        = AccessibilityTarget::describedElement(ax, m_facilities.roleRules, hit.element, axPoint).element;
    // With `levels` 0 the described element itself is the root. With 3, an element two steps below
    // its window ends at the window, as the third parent is the application.
    for (int level = 0; level < levels; ++level) {
        const std::optional<AXUIElement> parent
            = AccessibilityTarget::elementAttribute(ax, element, QStringLiteral("AXParent"));
        if (!parent
            || AccessibilityTarget::stringAttribute(ax, *parent, QStringLiteral("AXRole"))
                == QStringLiteral("AXApplication")) {
            break;
        }
        element = *parent;
    }
    AccessibilityTarget::NodeBudget budget(captureBudget);
    std::optional<AXTreeNode> tree = AccessibilityTarget::captureTree(ax, m_facilities.clock, element,
        std::nullopt, 0, budget, m_facilities.clock.now().addingSeconds(captureSeconds), nullptr);
    if (!tree) {
        return std::nullopt;
    }
    return AccessibilityTarget::makeCapture(ax, element, std::nullopt, std::move(*tree));
}

} // namespace plim
