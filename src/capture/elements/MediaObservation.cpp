#include "capture/elements/MediaObservation.h"

#include <cmath>

namespace plim {

namespace {

double area(const Rect& rect)
{
    return rect.width() * rect.height();
}

bool isAtLeastOnePoint(const Rect& rect)
{
    return rect.width() >= 1 && rect.height() >= 1;
}

} // namespace

bool MediaObservation::matches(
    const std::optional<Rect>& elementFrame, const std::optional<Rect>& windowFrame) const
{
    if (!playerFrame || !isAtLeastOnePoint(*playerFrame))
        return false;
    const Rect& player = *playerFrame;
    // A window that is little more than the player (a media application, a pop-out player)
    // belongs to it wherever the element lies.
    if (windowFrame && isAtLeastOnePoint(*windowFrame) && windowFrame->intersects(player)) {
        const double overlap = area(windowFrame->intersection(player));
        if (overlap >= 0.5 * area(*windowFrame) && overlap >= 0.9 * area(player))
            return true;
    }
    if (!elementFrame || !isAtLeastOnePoint(*elementFrame))
        return false;
    return player.insetBy(-1, -1).contains(*elementFrame);
}

bool MediaObservation::fits(const std::optional<Rect>& elementFrame) const
{
    if (!playerFrame || !elementFrame)
        return true;
    if (!(playerFrame->width() > 0) || !(playerFrame->height() > 0))
        return true;
    return area(*elementFrame) <= 2.5 * area(*playerFrame);
}

std::optional<double> MediaObservation::positionAt(double moment, Freeze freeze) const
{
    if (!positionSeconds)
        return std::nullopt;
    if (freeze == Freeze::frozen || !readAt || !playbackRate)
        return positionSeconds;
    double position = *positionSeconds + (moment - *readAt) * *playbackRate;
    if (std::isnan(position) || position < 0)
        position = 0;
    if (durationSeconds && position > *durationSeconds)
        position = *durationSeconds;
    return position;
}

} // namespace plim
