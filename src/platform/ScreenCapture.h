#pragma once

#include "model/Error.h"
#include "model/Rect.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <variant>

namespace plim {

// What one capture should take: a rectangle of one display, scaled to a given pixel size.
struct ScreenCaptureRequest {
    // The display, as Screen::displayID names it (see Screens).
    std::uint32_t displayID = 0;
    // The source rectangle in points in the display's own space: origin at the display's
    // top-left corner, y growing downward. Parts outside the display come out black.
    Rect local;
    // The size of the picture in pixels; the source rectangle is scaled to fill it. Callers
    // pass the rectangle's size times the display's scale for a picture at native density, or
    // the size in points for one pixel per point.
    int pixelWidth = 0;
    int pixelHeight = 0;

    bool operator==(const ScreenCaptureRequest&) const = default;
};

// Why a capture gave no picture.
class ScreenCaptureError : public Error {
public:
    enum class Kind {
        // The display is not (or no longer) attached.
        displayNotFound,
        // The program may not capture the screen.
        notPermitted,
        // The request cannot be captured: an empty, non-finite or oversized rectangle or pixel
        // size.
        invalidRequest,
        // The desktop refused or failed the grab; the message says what it reported.
        failed,
    };

    ScreenCaptureError(Kind kind, const QString& message)
        : Error(message)
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }

    bool operator==(const ScreenCaptureError& other) const
    {
        return m_kind == other.m_kind && message() == other.message();
    }

private:
    Kind m_kind;
};

// One-shot pictures of the screen.
//
// What a picture shows: the display as the user sees it, without the pointer, and without
// the program's own raised windows (overlays, toasts, pins, floating panels: every window of
// this process above the normal window level). The program's own normal-level windows and
// every other application's windows are in the picture. A backend that cannot leave single
// windows out of a grab (X11) hides the program's raised windows for the moment of the grab.
//
// Threads: `preflightAccess` and `requestAccess` on the main thread only. `capture` may be
// called from any thread and returns at once; `done` is called exactly once, later, never
// inside the call, on a thread of the backend's choosing (not necessarily the caller's; the
// simulated backend calls it on its own serial queue of the Scheduler). Post from `done` to
// your own queue. A backend never drops a completion: a capture that cannot be made completes
// with an error. Any number of captures may be in flight at once; each completes on its own.
//
// Failure: `capture` never throws; every failure arrives in `done` as a ScreenCaptureError.
// Requests with an empty, non-finite or oversized source rectangle or pixel size are refused
// with `invalidRequest` before anything is grabbed.
class ScreenCapture {
public:
    using Result = std::variant<QImage, ScreenCaptureError>;
    using Completion = std::function<void(Result)>;

    // The largest picture side a backend accepts, in pixels and in points of the source.
    static constexpr int maximumPixelSide = 16384;
    static constexpr double maximumSourceSide = 100000;

    virtual ~ScreenCapture() = default;

    // Whether this process may capture the screen, without asking the user.
    virtual bool preflightAccess() = 0;

    // Asks for screen capture (the desktop may show a dialog of its own) and answers whether
    // it is granted now.
    virtual bool requestAccess() = 0;

    // Takes one picture of `request`. On success the image is exactly pixelWidth by
    // pixelHeight pixels, opaque (QImage::Format_RGB32).
    virtual void capture(const ScreenCaptureRequest& request, Completion done) = 0;

    // Whether `request` may be given to a backend at all: every number finite, a source
    // rectangle whose origin lies within ±maximumSourceSide and whose width and height are
    // above 0 and at most maximumSourceSide, and a pixel size from 1 to maximumPixelSide on
    // each side. Backends refuse every other request with invalidRequest.
    static bool isCapturable(const ScreenCaptureRequest& request);
};

} // namespace plim
