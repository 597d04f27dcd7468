#pragma once

#include "model/Error.h"
#include "platform/ScreenCapture.h"

#include <optional>

namespace plim {

// Why a picture of a region could not be taken: one of the capture's own reasons, or the error
// the screen-capture facility reported, passed on unchanged. Carries no text meant for users;
// callers word their own messages.
class RegionCaptureError : public Error {
public:
    enum class Code {
        // Screen capture is not granted.
        permissionDenied,
        // The screen has no usable display, or the display is gone.
        displayNotFound,
        // The picture could not be encoded as PNG.
        encodingFailed,
        // The rectangle is empty, not finite or too large to capture; refused before any grab.
        invalidRegion,
    };

    explicit RegionCaptureError(Code code);
    explicit RegionCaptureError(ScreenCaptureError platformError);

    // Absent when the facility's error is passed on.
    std::optional<Code> code() const { return m_code; }
    const std::optional<ScreenCaptureError>& platformError() const { return m_platformError; }

private:
    std::optional<Code> m_code;
    std::optional<ScreenCaptureError> m_platformError;
};

} // namespace plim
