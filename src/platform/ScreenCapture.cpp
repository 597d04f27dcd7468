#include "platform/ScreenCapture.h"

#include <cmath>

namespace plim {

bool ScreenCapture::isCapturable(const ScreenCaptureRequest& request)
{
    const Rect& r = request.local;
    for (double v : { r.origin.x, r.origin.y }) {
        if (!std::isfinite(v) || std::abs(v) > maximumSourceSide) {
            return false;
        }
    }
    for (double v : { r.size.width, r.size.height }) {
        // Negative sizes are not standardized here: a source rectangle is always given
        // top-left first, and a negative one is a caller's mistake rather than a picture.
        if (!std::isfinite(v) || v <= 0 || v > maximumSourceSide) {
            return false;
        }
    }
    for (int v : { request.pixelWidth, request.pixelHeight }) {
        if (v < 1 || v > maximumPixelSide) {
            return false;
        }
    }
    return true;
}

} // namespace plim
