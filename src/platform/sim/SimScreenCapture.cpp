/*
 * Paints pictures of a scripted desktop pixel by pixel. capture() notes the request and posts a
 * task to a queue of its own; when the latency has passed, take() checks the request, the
 * permission, the display and the scripted failures in that order, then samples background and
 * windows at each pixel. The mutex guards what tests script and what is recorded, and is released
 * before painting and before the completion runs, so both may call back into this object.
 */
#include "platform/sim/SimScreenCapture.h"

#include "platform/Permissions.h"
#include "platform/Scheduler.h"
#include "platform/Screens.h"

#include <cmath>

namespace plim::sim {

namespace {

// Floors first and then wraps, so the pattern runs on evenly below zero. C++ keeps the sign in %,
// hence the added 256: -0.5 floors to -1 and gives 255, while 300 gives 44.
int wrapByte(double value)
{
    const long long whole = static_cast<long long>(std::floor(value));
    return static_cast<int>(((whole % 256) + 256) % 256);
}

} // namespace

SimScreenCapture::SimScreenCapture(Screens& screens, Permissions& permissions, Scheduler& scheduler)
    : m_screens(screens)
    , m_permissions(permissions)
    , m_queue(scheduler.makeSerialQueue(QStringLiteral("sim.screencapture")))
    , m_background(&SimScreenCapture::knownColor)
{
}

SimScreenCapture::~SimScreenCapture() = default;

bool SimScreenCapture::preflightAccess()
{
    return m_permissions.preflightScreenCaptureAccess();
}

bool SimScreenCapture::requestAccess()
{
    return m_permissions.requestScreenCaptureAccess();
}

QRgb SimScreenCapture::knownColor(Point point)
{
    return qRgb(wrapByte(point.x), wrapByte(point.y), 0x80);
}

void SimScreenCapture::setBackground(Paint paint)
{
    std::lock_guard lock(m_mutex);
    // An empty paint brings back the default, since calling an empty std::function would throw.
    m_background = paint ? std::move(paint) : Paint(&SimScreenCapture::knownColor);
}

int SimScreenCapture::addWindow(const SimCaptureWindow& window)
{
    std::lock_guard lock(m_mutex);
    const int number = m_nextWindow++;
    // Position in the vector is the stacking order, with the last element on top.
    m_windows.emplace_back(number, window);
    return number;
}

void SimScreenCapture::moveWindow(int number, const Rect& frame)
{
    std::lock_guard lock(m_mutex);
    // Only the frame changes, so a window keeps its place in the stack; an unknown number does
    // nothing.
    for (auto& [n, window] : m_windows) {
        if (n == number) {
            window.frame = frame;
        }
    }
}

void SimScreenCapture::removeWindow(int number)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_windows, [number](const auto& entry) { return entry.first == number; });
}

void SimScreenCapture::setLatency(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_latency = seconds;
}

void SimScreenCapture::failNextCaptures(int count, const QString& message)
{
    std::lock_guard lock(m_mutex);
    // Replaces what is left of an earlier count instead of adding to it, so 0 cancels pending
    // failures.
    m_failuresLeft = count;
    m_failureMessage = message;
}

std::vector<ScreenCaptureRequest> SimScreenCapture::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int SimScreenCapture::completedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_completed;
}

void SimScreenCapture::capture(const ScreenCaptureRequest& request, Completion done)
{
    double latency = 0;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        // Read at request time: a later setLatency does not affect captures already under way.
        latency = m_latency;
    }
    // The task can hold a plain `this` because the queue is owned here and its waiting tasks are
    // discarded along with it.
    m_queue->postAfter(latency, [this, request, done = std::move(done)] {
        Result result = take(request);
        {
            std::lock_guard lock(m_mutex);
            // Counted before `done` runs, so a handler that asks completedCount() finds its own
            // capture included.
            ++m_completed;
        }
        done(std::move(result));
    });
}

ScreenCapture::Result SimScreenCapture::take(const ScreenCaptureRequest& request)
{
    using Kind = ScreenCaptureError::Kind;
    if (!isCapturable(request)) {
        return ScreenCaptureError(
            Kind::invalidRequest, QStringLiteral("The capture request is not capturable."));
    }
    if (!m_permissions.preflightScreenCaptureAccess()) {
        return ScreenCaptureError(Kind::notPermitted, QStringLiteral("Screen capture is not permitted."));
    }
    // Kept as a local copy for the whole method, because `display` points into it.
    const std::vector<Screen> screens = m_screens.screens();
    const Screen* display = nullptr;
    for (const Screen& screen : screens) {
        if (screen.displayID == request.displayID) {
            display = &screen;
            break;
        }
    }
    // Past this check the list has at least one screen, which the front() call below relies on.
    if (display == nullptr) {
        return ScreenCaptureError(Kind::displayNotFound, QStringLiteral("The display is not attached."));
    }

    Paint background;
    std::vector<SimCaptureWindow> windows;
    {
        std::lock_guard lock(m_mutex);
        // Only requests that passed the checks above get here, so a refused one does not use up a
        // scripted failure.
        if (m_failuresLeft > 0) {
            --m_failuresLeft;
            return ScreenCaptureError(Kind::failed, m_failureMessage);
        }
        background = m_background;
        for (const auto& entry : m_windows) {
            if (entry.second.owner != SimCaptureWindow::Owner::programRaised) {
                windows.push_back(entry.second);
            }
        }
    }

    // Every display's frame in the accessibility space, to tell which points are on a screen.
    const double firstHeight = screens.front().frame.height();
    std::vector<Rect> displayFrames;
    // Screen frames have y pointing up, the accessibility space has it pointing down from the
    // first screen's top. With a first screen 900 high, a screen above it whose maxY is 1700 gets
    // its top at 900 - 1700 = -800.
    for (const Screen& screen : screens) {
        displayFrames.push_back(Rect(screen.frame.minX(), firstHeight - screen.frame.maxY(),
            screen.frame.width(), screen.frame.height()));
    }
    const Point displayOrigin { display->frame.minX(), firstHeight - display->frame.maxY() };

    QImage image(request.pixelWidth, request.pixelHeight, QImage::Format_RGB32);
    const Rect& local = request.local;
    // Points per pixel: 100 points across 200 pixels give a step of 0.5, and the half-pixel offset
    // below samples columns 0 and 1 at 0.25 and 0.75.
    const double stepX = local.size.width / request.pixelWidth;
    const double stepY = local.size.height / request.pixelHeight;
    for (int row = 0; row < request.pixelHeight; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        const double y = displayOrigin.y + local.origin.y + (row + 0.5) * stepY;
        for (int column = 0; column < request.pixelWidth; ++column) {
            const Point point { displayOrigin.x + local.origin.x + (column + 0.5) * stepX, y };
            bool onScreen = false;
            // Tested against the frames of all displays, so a request that reaches onto a
            // neighbouring one shows its content there, and only gaps stay black.
            for (const Rect& frame : displayFrames) {
                onScreen = onScreen || frame.contains(point);
            }
            QRgb colour = qRgb(0, 0, 0);
            if (onScreen) {
                colour = background(point);
                // Walks from the top window down, so the first hit is the visible one.
                for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
                    if (window->frame.contains(point)) {
                        colour = window->color;
                        break;
                    }
                }
            }
            // Format_RGB32 expects 0xff in the top byte, so alpha from a paint or window colour is
            // overridden.
            line[column] = colour | 0xff000000;
        }
    }
    return image;
}

} // namespace plim::sim
