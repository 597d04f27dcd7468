/*
 * Captures one strip of a display again and again and turns each picture into row gray levels with
 * a time, passed to the sample callback. A turn runs from captureNext through the capture's
 * completion to handle, and scheduleNext queues the next one, with the turns on the probe's serial
 * queue. The handle made in start travels through every closure and identifies the loop, so steps
 * left over from a stopped loop see it cancelled and drop out, even if a new loop has begun. The
 * lock guards the two task handles, which start, stop and the queue share.
 */
#include "capture/scrolling/StripProbe.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace plim {

std::shared_ptr<StripProbe> StripProbe::make(ScreenCapture& screenCapture, Scheduler& scheduler,
    const Clock& clock, Access access, std::uint32_t displayID, const Rect& local, SampleHandler onSample)
{
    // The comparisons are negated so that a NaN width or height is refused too.
    if (access != Access::granted || !(local.width() >= minimumWidth) || !(local.height() >= minimumHeight)) {
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_shared. The probe must be owned by a
    // shared_ptr, since the loop gets its weak pointers from weak_from_this.
    return std::shared_ptr<StripProbe>(
        new StripProbe(screenCapture, scheduler, clock, displayID, local, std::move(onSample)));
}

StripProbe::StripProbe(ScreenCapture& screenCapture, Scheduler& scheduler, const Clock& clock,
    std::uint32_t displayID, const Rect& local, SampleHandler onSample)
    : m_screenCapture(screenCapture)
    , m_clock(clock)
    , m_displayID(displayID)
    , m_local(local)
    , m_onSample(std::move(onSample))
    , m_queue(scheduler.makeSerialQueue(QStringLiteral("app.plim.Plim.strip-probe")))
{
}

StripProbe::~StripProbe()
{
    stop();
}

void StripProbe::start()
{
    TaskHandle run;
    {
        std::lock_guard lock(m_lock);
        if (m_run.isValid()) {
            return;
        }
        m_run = TaskHandle::make();
        run = m_run;
    }
    // The lock is already released here. A stop that slips in before the post has cancelled the
    // handle, and captureNext then returns at once.
    const std::weak_ptr<StripProbe> weak = weak_from_this();
    m_queue->post([weak, run] { captureNext(weak, run); });
}

void StripProbe::stop()
{
    std::lock_guard lock(m_lock);
    m_run.cancel();
    m_wait.cancel();
    // The cancel reaches the copies held by closures; emptying the handles afterwards lets start
    // and isRunning, which test validity, see that no loop runs.
    m_run = TaskHandle();
    m_wait = TaskHandle();
}

bool StripProbe::isRunning() const
{
    std::lock_guard lock(m_lock);
    return m_run.isValid();
}

void StripProbe::captureNext(const std::weak_ptr<StripProbe>& weak, TaskHandle run)
{
    const std::shared_ptr<StripProbe> probe = weak.lock();
    if (!probe || run.isCancelled()) {
        return;
    }
    ScreenCaptureRequest request;
    request.displayID = probe->m_displayID;
    request.local = probe->m_local;
    // One pixel is requested per point, so a row of a sample stands for about one point: a strip
    // 100.6 points high asks for 101 rows.
    request.pixelWidth = static_cast<int>(std::round(probe->m_local.width()));
    request.pixelHeight = static_cast<int>(std::round(probe->m_local.height()));
    const double requestedAt = probe->m_clock.uptime();
    // The completion may run on any thread: it only hops onto the probe's queue, holding the
    // probe weakly so that a loop outliving its owner simply ends.
    const std::shared_ptr<SerialQueue> queue = probe->m_queue;
    probe->m_screenCapture.capture(request, [weak, queue, run, requestedAt](ScreenCapture::Result result) {
        queue->post([weak, run, requestedAt, result = std::move(result)]() mutable {
            if (const std::shared_ptr<StripProbe> probe = weak.lock()) {
                probe->handle(std::move(result), requestedAt, run);
            }
        });
    });
}

void StripProbe::handle(ScreenCapture::Result result, double requestedAt, TaskHandle run)
{
    if (run.isCancelled()) {
        return;
    }
    if (const auto* error = std::get_if<ScreenCaptureError>(&result)) {
        // A display that went away or a strip that cannot be captured will not come back by
        // trying again.
        if (error->kind() == ScreenCaptureError::Kind::displayNotFound
            || error->kind() == ScreenCaptureError::Kind::invalidRequest) {
            std::lock_guard lock(m_lock);
            // Only the current loop is still uncancelled: stop() cancels before it lets go.
            if (!run.isCancelled()) {
                // Leaving the handle valid would make isRunning report a dead loop and start
                // refuse a new one.
                m_run.cancel();
                m_run = TaskHandle();
            }
            return;
        }
        scheduleNext(retryDelay, run);
        return;
    }
    const QImage& image = std::get<QImage>(result);
    // A request at 10.000 s handled at 10.010 s gives a sample time of 10.005 s and a wait of
    // about 0.0067 s, the rest of the frame interval.
    const double completedAt = m_clock.uptime();
    if (image.width() >= 1 && image.height() >= minimumRows && !run.isCancelled()) {
        m_onSample(Sample { rowMeans(image), (requestedAt + completedAt) / 2 });
    }
    // Without a pause a desktop that answers at once would be asked in a tight loop.
    scheduleNext(std::max(0.0, frameInterval - (completedAt - requestedAt)), run);
}

void StripProbe::scheduleNext(double seconds, const TaskHandle& run)
{
    // The lock is held from the check until the new wait is stored; otherwise a stop in between
    // would cancel the old wait and miss this one.
    std::lock_guard lock(m_lock);
    if (run.isCancelled()) {
        return;
    }
    const std::weak_ptr<StripProbe> weak = weak_from_this();
    // Reached when a capture took a whole frame interval or longer.
    if (seconds <= 0) {
        m_queue->post([weak, run] { captureNext(weak, run); });
        return;
    }
    m_wait = m_queue->postAfter(seconds, [weak, run] { captureNext(weak, run); });
}

std::vector<float> StripProbe::rowMeans(const QImage& image)
{
    if (image.width() < 1) {
        return {};
    }
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    std::vector<float> rows;
    rows.reserve(static_cast<std::size_t>(gray.height()));
    for (int y = 0; y < gray.height(); ++y) {
        // Scan lines may be padded at the end, so each row is fetched by itself and read only up
        // to the width.
        const uchar* line = gray.constScanLine(y);
        std::uint64_t sum = 0;
        for (int x = 0; x < gray.width(); ++x) {
            sum += line[x];
        }
        rows.push_back(static_cast<float>(static_cast<double>(sum) / gray.width()));
    }
    return rows;
}

} // namespace plim
