/*
 * Passes build requests on to the context builder, turning element points into its space first and
 * leaving regions as they are.
 */
#include "app/control/ContextBuilderContextSource.h"

#include "model/CoordinateSpace.h"
#include "platform/Screens.h"

namespace plim {

ContextBuilderContextSource::ContextBuilderContextSource(
    const ContextBuilder& builder, const Screens& screens)
    : m_builder(builder)
    , m_screens(screens)
{
}

ContextBuilder::Result ContextBuilderContextSource::buildElement(Point point, double moment, bool outlined)
{
    // The screen height is asked for on each call, so a changed screen layout is not met with an
    // old height.
    return m_builder.buildElement(
        toAccessibilitySpace(point, m_screens.firstScreenHeight()), moment, outlined);
}

ContextBuilder::Staged ContextBuilderContextSource::buildElementStaged(
    Point point, double moment, bool outlined)
{
    return m_builder.buildElementStaged(
        toAccessibilitySpace(point, m_screens.firstScreenHeight()), moment, outlined);
}

ContextBuilder::Result ContextBuilderContextSource::buildRegion(
    const Rect& rect, const std::optional<Rect>& box)
{
    // Unlike the element's point, both rectangles go through unconverted, so callers must not
    // convert them beforehand.
    return m_builder.buildRegion(rect, box);
}

} // namespace plim
