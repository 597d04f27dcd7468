#pragma once

#include "model/Rect.h"
#include "platform/Scheduler.h"
#include "platform/ScreenCapture.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plim {

class Clock;

// Watches a thin vertical strip of a scrolling area on screen so that the autoscroll engine can
// measure how far the content really moves: the strip is captured again and again and each
// picture is reduced to one gray level per pixel row (a Sample); StripScroll::estimateShift
// compares two samples.
//
// Threads: `start` and `stop` may be called from any thread (the engine calls them on its queue);
// they are guarded by the probe's own lock. Samples are delivered to `onSample` on the probe's own
// serial queue; the callback must be safe to call from there and hop to its owner's queue.
//
// Lifetime: the capture loop holds the probe weakly, so it ends when the last owner lets go, as
// it ends on `stop`. It waits at least a display frame between the starts of two captures (and
// 50 ms after a failed one); every wait can be cancelled. A display that is not (or no longer)
// attached ends the loop without samples.
class StripProbe : public std::enable_shared_from_this<StripProbe> {
public:
    struct Sample {
        std::vector<float> rows; // mean gray level (0 ... 255) of each pixel row, top to bottom
        double at = 0; // system uptime, midway between the request and the end of the capture

        bool operator==(const Sample&) const = default;
    };
    using SampleHandler = std::function<void(Sample)>;

    // Whether the program may capture the screen, as the caller found out on the main thread.
    enum class Access { granted, notGranted };

    static constexpr double minimumWidth = 8;
    static constexpr double minimumHeight = 64;
    static constexpr int minimumRows = 32;
    // The wait after a failed capture.
    static constexpr double retryDelay = 0.05;
    // The least time between the starts of two captures: one frame of a 60 Hz display.
    static constexpr double frameInterval = 1.0 / 60;

    // A probe of `local` (points in the display's own space, y down) on display `displayID`, or
    // none without screen-capture access or for a strip narrower than 8 or lower than 64 points.
    static std::shared_ptr<StripProbe> make(ScreenCapture& screenCapture, Scheduler& scheduler,
        const Clock& clock, Access access, std::uint32_t displayID, const Rect& local,
        SampleHandler onSample);

    ~StripProbe();
    StripProbe(const StripProbe&) = delete;
    StripProbe& operator=(const StripProbe&) = delete;

    // Starts the capture loop unless it runs.
    void start();
    // Ends the capture loop; a capture in flight delivers nothing.
    void stop();
    bool isRunning() const;

    std::uint32_t displayID() const { return m_displayID; }
    const Rect& local() const { return m_local; }

    // The mean gray level of each row of a picture, top to bottom; empty for a picture without
    // width.
    static std::vector<float> rowMeans(const QImage& image);

private:
    StripProbe(ScreenCapture& screenCapture, Scheduler& scheduler, const Clock& clock,
        std::uint32_t displayID, const Rect& local, SampleHandler onSample);

    // One turn of the loop `run`; the weak hold lets the loop end with the probe.
    static void captureNext(const std::weak_ptr<StripProbe>& weak, TaskHandle run);
    void handle(ScreenCapture::Result result, double requestedAt, TaskHandle run);
    // Schedules the next turn `seconds` from now, unless the loop was stopped.
    void scheduleNext(double seconds, const TaskHandle& run);

    ScreenCapture& m_screenCapture;
    const Clock& m_clock;
    const std::uint32_t m_displayID;
    const Rect m_local;
    const SampleHandler m_onSample;
    std::shared_ptr<SerialQueue> m_queue;

    mutable std::mutex m_lock;
    TaskHandle m_run; // the running loop; invalid when none runs
    TaskHandle m_wait; // the loop's pending wait
};

} // namespace plim
