#pragma once

#include "mouse/ScrollDeviceRecord.h"
#include "mouse/ScrollDeviceRecordFile.h"
#include "mouse/ScrollEventTapStatus.h"
#include "mouse/ScrollPreferences.h"
#include "platform/Log.h"
#include "platform/ObserverToken.h"
#include "platform/Scheduler.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>

namespace plim {

class PointerDevices;
struct PointerDevice;
struct PointerDeviceChange;

// Reverses scrolling per device and per axis. X11 gives no way to change single scroll events on
// their way to other applications, so this sets each pointing device's own scroll direction, a
// property of its driver that the X server then applies to every event of that device (see
// ScrollReversalPlan for what each driver allows). Devices are told apart by kind, not by event
// (classifyDevice), and never one the preferences do not ask for is changed.
//
// While it runs it watches the devices: one plugged in is set on the next turn of the main loop,
// one unplugged is forgotten, and when someone else (the desktop's settings) changes a device's
// scroll direction, that becomes the direction to reverse. Before a device is changed, its value is
// written to the record file (ScrollDeviceRecordFile), so that stop, quit and, after a run that
// died with devices changed, the next start put every device back.
//
// Lifecycle: made stopped; `start` (or `setPreferences` with reversal on) runs it; `stop` (or
// `setPreferences` with reversal off, or destruction) puts the devices back. See
// ScrollEventTapStatus for what it reports. A device that refuses the change makes it give up:
// every device is put back and the status is `failed` until the next start.
//
// Threads: main thread, but `status`, which any thread may read. Status changes are handed to
// `onStatusChange` on a later turn of the main queue, in order. `devices`, `scheduler` and `log`
// must outlive the tap.
class ScrollEventTap final {
public:
    using Status = ScrollEventTapStatus;
    using StatusHandler = std::function<void(const Status&)>;

    // `recordFolder`: where the record file lives (a folder of the per-user runtime folder).
    ScrollEventTap(PointerDevices& devices, Scheduler& scheduler, Log& log, const QString& recordFolder,
        ScrollPreferences preferences);
    ~ScrollEventTap();
    ScrollEventTap(const ScrollEventTap&) = delete;
    ScrollEventTap& operator=(const ScrollEventTap&) = delete;

    // Set once by the owner, before the first start. It runs on the main queue after each status
    // change; it must not outlive what it refers to.
    void setOnStatusChange(StatusHandler handler) { m_onStatusChange = std::move(handler); }

    Status status() const;
    const ScrollPreferences& preferences() const { return m_preferences; }
    // Whether it watches the devices (running, or waiting for a device to reverse).
    bool isActive() const { return m_watch.isActive(); }

    // Takes the new preferences. With reversal on and nothing running it starts; with reversal off
    // while running it stops; while running otherwise the devices are set to the new preferences at
    // once. With reversal off and nothing running nothing else happens (the status stays as it is).
    void setPreferences(const ScrollPreferences& preferences);

    // Sets the devices and watches them; nothing when already running. Without the input extension
    // the status becomes `unavailable` and nothing runs.
    void start();
    // Puts every changed device back and stops watching. The status becomes `stopped` unless it is
    // `failed`. Safe when nothing runs.
    void stop();

    // Puts back the devices that an earlier run left changed (the record file of this desktop), then
    // removes the file. Runs once per tap, and before the first start whatever the caller does; the
    // owner calls it at launch, when reversal may stay off.
    void restoreAfterCrash();

    const QString& recordPath() const { return m_record.path(); }

private:
    // Brings every device in line with the preferences and works out the status. Answers false
    // when a device refused and it gave up.
    bool apply();
    void scheduleApply();
    void onChange(const PointerDeviceChange& change);
    // Puts one device back when it still holds what was written; whether it did.
    bool restore(const ScrollDeviceRecord& record);
    void restoreAll();
    void giveUp(const QString& deviceName);
    void saveRecord();
    void setStatus(const Status& status);

    PointerDevices& m_devices;
    Scheduler& m_scheduler;
    Logger m_log;
    ScrollDeviceRecordFile m_record;
    ScrollPreferences m_preferences;
    StatusHandler m_onStatusChange;
    mutable std::mutex m_statusMutex;
    Status m_status = Status::stopped(); // guarded by m_statusMutex
    ObserverToken m_watch;
    TaskHandle m_pendingApply;
    bool m_restoredAfterCrash = false;
    // The devices changed now, by id.
    std::map<int, ScrollDeviceRecord> m_changed;
};

} // namespace plim
