#include "capture/elements/AccessibilityTargetSearch.h"

#include "capture/elements/AccessibilityFrames.h"
#include "capture/elements/AccessibilityRoles.h"
#include "capture/elements/AccessibilityStructure.h"
#include "capture/elements/ContentRoleRules.h"

#include <algorithm>
#include <limits>

namespace plim::AccessibilityTarget {

void collectTargets(Accessibility& accessibility, const AXUIElement& element, int depth,
    VisitCounter& visited, int limit, std::vector<Candidate>& candidates, Point point)
{
    if (visited.visited >= limit || depth > deepestSearchedLevel) {
        return;
    }
    if (!visited.seen.insert(element).second) {
        return;
    }
    ++visited.visited;
    // Most of what a walk visits lies away from the point, and its frame alone rules it out: its
    // text and children are asked only when the frame holds the point.
    if (depth >= 1) {
        const std::optional<Rect> frame = elementFrame(accessibility, element);
        if (!frame || !frame->contains(point)) {
            return;
        }
    }
    // The search's start is often the window: of a container only the children are needed.
    const std::optional<Probe> probed = depth == 0 ? probeStart(accessibility, element) : probe(accessibility, element);
    if (!probed) {
        return;
    }
    if (probed->role && !containerRoles().contains(*probed->role)) {
        const bool isLeaf = probed->ownText || *probed->role == QStringLiteral("AXImage")
            || interactiveRoles().contains(*probed->role) || probed->isBlankSurface();
        const double area = probed->frame ? probed->frame->width() * probed->frame->height()
                                          : std::numeric_limits<double>::max();
        candidates.push_back(Candidate { Found { element, isLeaf, probed->children.empty() }, area, depth });
    }
    for (const AXUIElement& child : probed->children) {
        collectTargets(accessibility, child, depth + 1, visited, limit, candidates, point);
    }
}

std::optional<Found> searchTarget(
    Accessibility& accessibility, const AXUIElement& element, int limit, Point point)
{
    std::vector<Candidate> candidates;
    VisitCounter visited;
    collectTargets(accessibility, element, 0, visited, limit, candidates, point);
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.area != b.area) {
            return a.area < b.area;
        }
        return a.depth > b.depth;
    });
    for (const Candidate& candidate : candidates) {
        if (candidate.found.isLeaf) {
            return candidate.found;
        }
        if (hasTextBelow(accessibility, candidate.found.element, textBelowProbes)) {
            return candidate.found;
        }
    }
    return std::nullopt;
}

Described describedElement(
    Accessibility& accessibility, const ContentRoleRules& roleRules, const AXUIElement& hit, Point point)
{
    // A picture or a control is described as it is whatever else it holds: its role alone decides,
    // and the description a probe asks for would be asked for nothing on every aim at a text view.
    // Asked with what the aim reads of it next (its label, frame and children), so the role's
    // answer comes from the element itself in the same round trip.
    static const QStringList first { QStringLiteral("AXRole"), QStringLiteral("AXTitle"),
        QStringLiteral("AXPosition"), QStringLiteral("AXSize"), QStringLiteral("AXChildren") };
    if (const AXResult<std::vector<AXValue>> batch = accessibility.copyMultipleAttributeValues(hit, first);
        batch.ok() && !batch->empty()) {
        const std::optional<QString> role = batch->front().asString();
        if (role && (*role == QStringLiteral("AXImage") || interactiveRoles().contains(*role))) {
            return Described { describedTarget(accessibility, hit), true };
        }
    }
    const std::optional<Probe> probed = probe(accessibility, hit);
    if (!probed || !probed->needsDeepSearch(roleRules)) {
        return Described { describedTarget(accessibility, hit), true };
    }
    const std::optional<AXUIElement> holder
        = probed->role == QStringLiteral("AXWindow") ? std::nullopt : window(accessibility, hit);
    std::optional<Found> found = searchTarget(accessibility, hit, describedElementSearchLimit, point);
    if (!found && holder) {
        found = searchTarget(accessibility, *holder, describedElementSearchLimit, point);
    }
    if (!found) {
        return Described { hit, false };
    }
    if (found->isLeaf) {
        return Described { describedTarget(accessibility, found->element), found->childless };
    }
    return Described { found->element, false };
}

} // namespace plim::AccessibilityTarget
