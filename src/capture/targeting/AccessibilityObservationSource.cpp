#include "capture/targeting/AccessibilityObservationSource.h"

#include "capture/targeting/AccessibilityTargetFailure.h"
#include "capture/targeting/PointObserver.h"
#include "capture/targeting/RegionObserver.h"
#include "model/CoordinateSpace.h"
#include "platform/Screens.h"

namespace plim {

AccessibilityObservationSource::AccessibilityObservationSource(
    PointObserver& points, RegionObserver& regions, const Screens& screens)
    : m_points(points)
    , m_regions(regions)
    , m_screens(screens)
{
}

std::optional<AXObservation> AccessibilityObservationSource::observe(
    Point point, bool preferAimed, float messagingTimeout)
{
    const Point screenPoint = toScreenSpace(point, m_screens.firstScreenHeight());
    try {
        return m_points.observe(screenPoint, std::nullopt, preferAimed, messagingTimeout);
    } catch (const AccessibilityTarget::Failure&) {
        return std::nullopt;
    }
}

ContextBuilderObservationSource::Staged AccessibilityObservationSource::observeStaged(
    Point point, bool preferAimed, float messagingTimeout)
{
    const Point screenPoint = toScreenSpace(point, m_screens.firstScreenHeight());
    PointObserver::Staged staged;
    try {
        staged = m_points.observeStaged(screenPoint, preferAimed, messagingTimeout);
    } catch (const AccessibilityTarget::Failure&) {
        return {};
    }
    Staged result { std::move(staged.observation), {} };
    if (staged.rest) {
        result.rest = [rest = std::move(staged.rest)]() -> std::optional<AXObservation> {
            try {
                return rest();
            } catch (const AccessibilityTarget::Failure&) {
                return std::nullopt;
            }
        };
    }
    return result;
}

std::optional<ContextBuilderObservationSource::RegionObservation>
AccessibilityObservationSource::observeRegion(
    const std::optional<Rect>& box, const Rect& rect, float messagingTimeout)
{
    try {
        return m_regions.observeRegion(box, rect, messagingTimeout);
    } catch (const AccessibilityTarget::Failure&) {
        return std::nullopt;
    }
}

} // namespace plim
