#pragma once

#include "capture/scrolling/RegionCaptureError.h"
#include "model/Rect.h"
#include "platform/Screen.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <functional>
#include <variant>

namespace plim {

class Clock;
class Scheduler;
class ScreenCapture;

// Still pictures of screen rectangles as PNG bytes: the picture of a plim and the screenshot
// kept with a comment. Callers choose the screen, clip the rectangle to it and word their own
// messages; this only converts coordinates, checks the permission, drives the screen capture
// and encodes the picture. Keeps no state; any number of captures may run at once.
class RegionCapture {
public:
    // Exactly what to capture.
    struct Request {
        std::uint32_t displayID = 0;
        // Points in the display's own space: origin at its top-left corner, y down.
        Rect local;
        // The screen's pixels per point when the request was made.
        double scale = 1;

        bool operator==(const Request&) const = default;
    };

    // A picture and the moment (seconds of uptime) at which it was asked for, which carries the
    // media position of a plim forward to the picture.
    struct Captured {
        QByteArray png;
        double requestedAt = 0;
    };

    using CaptureResult = std::variant<Captured, RegionCaptureError>;
    using RectResult = std::variant<QByteArray, RegionCaptureError>;

    RegionCapture(ScreenCapture& screenCapture, Clock& clock, Scheduler& scheduler);
    RegionCapture(const RegionCapture&) = delete;
    RegionCapture& operator=(const RegionCapture&) = delete;

    // The request for `rect` (screen space: origin bottom-left of the first screen, y up) on
    // `screen`, the screen it lies on. Main thread. Throws RegionCaptureError: permissionDenied
    // without screen capture (the user is never asked here), invalidRegion for a rectangle
    // that is empty, not finite or too large.
    Request request(const Rect& rect, const Screen& screen) const;

    // Takes the picture. Returns at once; `done` runs exactly once, later, on the screen
    // capture's thread (never inside the call). Fails with displayNotFound when the display is
    // gone, encodingFailed, invalidRegion, or the facility's own error. Does not check the
    // permission again.
    void capture(const Request& request, std::function<void(CaptureResult)> done) const;

    // Makes the request on the main thread, then captures; the PNG bytes alone. Any failure of
    // either step reaches `done`, which runs exactly once and never inside the call.
    void captureRect(const Rect& rect, const Screen& screen, std::function<void(RectResult)> done) const;

    // The PNG bytes of `image`. Throws RegionCaptureError (encodingFailed).
    static QByteArray pngData(const QImage& image);

private:
    ScreenCapture& m_screenCapture;
    Clock& m_clock;
    Scheduler& m_scheduler;
};

} // namespace plim
