#pragma once

#include "model/Point.h"
#include "platform/ScreenCapture.h"
#include "platform/sim/SimCaptureWindow.h"

#include <QRgb>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plim {
class Permissions;
class Scheduler;
class Screens;
class SerialQueue;
} // namespace plim

namespace plim::sim {

// Screen pictures of the simulated desktop, painted from a known picture so that a test can
// tell from the pixels which part of which display was taken.
//
// The desktop: every point (x, y) of the accessibility space (origin top-left of the first
// screen, y down) has the colour knownColor(x, y) unless a test sets another background; the
// windows added by the test are painted over it back to front, the program's raised windows
// left out. Points outside every display's frame are black. A pixel shows the colour at its
// centre.
//
// Displays come from the given Screens, access from the given Permissions, both read when the
// picture is taken. A capture completes on this backend's own serial queue of the Scheduler
// after the latency (0 by default: the next turn); the picture is painted then, so a test may
// change the desktop between the request and the picture. Queued completions are dropped when
// this object goes away. Thread-safe; the paint functions are called without a lock held.
class SimScreenCapture final : public ScreenCapture {
public:
    // The colour of the desktop at a point of the accessibility space.
    using Paint = std::function<QRgb(Point)>;

    SimScreenCapture(Screens& screens, Permissions& permissions, Scheduler& scheduler);
    ~SimScreenCapture() override;
    SimScreenCapture(const SimScreenCapture&) = delete;
    SimScreenCapture& operator=(const SimScreenCapture&) = delete;

    bool preflightAccess() override;
    bool requestAccess() override;
    void capture(const ScreenCaptureRequest& request, Completion done) override;

    // The default desktop: red = floor(x) mod 256, green = floor(y) mod 256, blue 0x80.
    static QRgb knownColor(Point point);

    void setBackground(Paint paint);
    // Adds a window on top of the others and returns its number.
    int addWindow(const SimCaptureWindow& window);
    void moveWindow(int number, const Rect& frame);
    void removeWindow(int number);

    // Seconds from a request to its completion.
    void setLatency(double seconds);
    // The next `count` captures that would succeed fail with `failed` and `message` instead.
    void failNextCaptures(int count, const QString& message);

    // Every request that reached this backend, in order, refused ones included.
    std::vector<ScreenCaptureRequest> requests() const;
    // Pictures taken and failures delivered so far.
    int completedCount() const;

private:
    ScreenCapture::Result take(const ScreenCaptureRequest& request);

    Screens& m_screens;
    Permissions& m_permissions;
    std::shared_ptr<SerialQueue> m_queue;

    mutable std::mutex m_mutex;
    Paint m_background;
    std::vector<std::pair<int, SimCaptureWindow>> m_windows;
    int m_nextWindow = 1;
    double m_latency = 0;
    int m_failuresLeft = 0;
    QString m_failureMessage;
    std::vector<ScreenCaptureRequest> m_requests;
    int m_completed = 0;
};

} // namespace plim::sim
