/*
 * Builds the error either from a code, with its text looked up here, or from a platform error
 * whose message it takes over; each constructor leaves the other's optional empty.
 */
#include "capture/scrolling/RegionCaptureError.h"

namespace plim {

namespace {

QString describe(RegionCaptureError::Code code)
{
    switch (code) {
    case RegionCaptureError::Code::permissionDenied:
        return QStringLiteral("Screen capture is not granted.");
    case RegionCaptureError::Code::displayNotFound:
        return QStringLiteral("The display was not found.");
    case RegionCaptureError::Code::encodingFailed:
        return QStringLiteral("The picture could not be encoded.");
    case RegionCaptureError::Code::invalidRegion:
        return QStringLiteral("The region cannot be captured.");
    }
    return {};
}

} // namespace

RegionCaptureError::RegionCaptureError(Code code)
    : Error(describe(code))
    , m_code(code)
{
}

// The base is initialised before the members, so the message is read before the error is moved
// from.
RegionCaptureError::RegionCaptureError(ScreenCaptureError platformError)
    : Error(platformError.message())
    , m_platformError(std::move(platformError))
{
}

} // namespace plim
