/*
 * Turns a screen rectangle into a request in display coordinates, has the screen capture take it
 * and delivers PNG bytes. captureRect() chains the steps: it moves to the main thread, which
 * request() asserts, and then hands the result to capture(). Both request() and capture() go
 * through screenRequest(), so the same size rules apply when a request is made and when it is
 * used. Failures are thrown by request() and pngData(), but reach completions as the error
 * alternative of a variant.
 */
#include "capture/scrolling/RegionCapture.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/ScreenCapture.h"

#include <QBuffer>
#include <QImageWriter>

#include <cmath>

namespace plim {

namespace {

using Code = RegionCaptureError::Code;

// The pixel size of the picture, or none when the request cannot be captured at all. Checked
// before any rounding, since a non-finite or huge size has no integer to round to.
std::optional<ScreenCaptureRequest> screenRequest(const RegionCapture::Request& request)
{
    const double width = request.local.size.width * request.scale;
    const double height = request.local.size.height * request.scale;
    const double largest = ScreenCapture::maximumPixelSide;
    // Both signs are bounded, so a huge negative size is refused too before it is narrowed to int.
    if (!std::isfinite(width) || !std::isfinite(height) || std::abs(width) > largest
        || std::abs(height) > largest) {
        return std::nullopt;
    }
    // Halves round away from zero.
    ScreenCaptureRequest result { request.displayID, request.local, int(std::lround(width)),
        int(std::lround(height)) };
    // By now 100.25 points at a scale of 2 are 200.5 pixels, rounded to 201; the screen capture
    // judges that whole size.
    if (!ScreenCapture::isCapturable(result)) {
        return std::nullopt;
    }
    return result;
}

} // namespace

RegionCapture::RegionCapture(ScreenCapture& screenCapture, Clock& clock, Scheduler& scheduler)
    : m_screenCapture(screenCapture)
    , m_clock(clock)
    , m_scheduler(scheduler)
{
}

RegionCapture::Request RegionCapture::request(const Rect& rect, const Screen& screen) const
{
    PLIM_ASSERT_ON_QUEUE(m_scheduler.main());
    // Tested first, so without access even an unusable rectangle reports permissionDenied.
    if (!m_screenCapture.preflightAccess()) {
        throw RegionCaptureError(Code::permissionDenied);
    }
    // On a screen whose frame spans x 1440 to 2880 and y 0 to 900, a 300 by 200 rectangle at
    // (1500, 100) has maxY 300 and becomes local (60, 600).
    Request result;
    result.displayID = screen.displayID;
    // Flip from the screen space (y up) to the display's own space (y down); nothing is clipped
    // or rounded here.
    result.local = Rect(
        rect.minX() - screen.frame.minX(), screen.frame.maxY() - rect.maxY(), rect.width(), rect.height());
    result.scale = screen.scale;
    // The pixel request is built here only as a test and dropped; capture() derives it again from
    // the same fields.
    if (rect.isNull() || !screenRequest(result)) {
        throw RegionCaptureError(Code::invalidRegion);
    }
    return result;
}

void RegionCapture::capture(const Request& request, std::function<void(CaptureResult)> done) const
{
    // Request is a plain struct that callers can fill in themselves, so its size is checked again
    // here.
    const std::optional<ScreenCaptureRequest> grab = screenRequest(request);
    if (!grab) {
        // Completions never run inside the call, failures included.
        m_scheduler.postBackground(
            [done = std::move(done)] { done(RegionCaptureError(Code::invalidRegion)); });
        return;
    }
    // Read before the grab starts, so the time the capture and the encoding take is not included.
    const double requestedAt = m_clock.uptime();
    // The callback holds no `this`: pngData() is static and the time is copied in.
    m_screenCapture.capture(*grab, [requestedAt, done = std::move(done)](ScreenCapture::Result result) {
        if (auto* error = std::get_if<ScreenCaptureError>(&result)) {
            if (error->kind() == ScreenCaptureError::Kind::displayNotFound) {
                done(RegionCaptureError(Code::displayNotFound));
            } else {
                done(RegionCaptureError(std::move(*error)));
            }
            return;
        }
        try {
            // Encoding runs inside this callback; if it throws, it does so while the argument is
            // being built, before `done` is entered.
            done(Captured { pngData(std::get<QImage>(result)), requestedAt });
        } catch (const RegionCaptureError& error) {
            done(error);
        }
    });
}

void RegionCapture::captureRect(
    const Rect& rect, const Screen& screen, std::function<void(RectResult)> done) const
{
    // The rectangle and screen are copied because the caller's references may be gone when the
    // task runs; `this` is not, so the object must still exist then.
    m_scheduler.main().post([this, rect, screen, done = std::move(done)] {
        Request made;
        try {
            made = request(rect, screen);
        } catch (const RegionCaptureError& error) {
            done(error);
            return;
        }
        capture(made, [done](CaptureResult result) {
            if (auto* captured = std::get_if<Captured>(&result)) {
                done(std::move(captured->png));
            } else {
                done(std::get<RegionCaptureError>(std::move(result)));
            }
        });
    });
}

QByteArray RegionCapture::pngData(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        throw RegionCaptureError(Code::encodingFailed);
    }
    QImageWriter writer(&buffer, "png");
    // A null image is refused before the writer is asked. The buffer writes straight into `bytes`,
    // which are returned only after a successful write.
    if (image.isNull() || !writer.write(image)) {
        throw RegionCaptureError(Code::encodingFailed);
    }
    return bytes;
}

} // namespace plim
