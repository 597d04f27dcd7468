/*
 * Reverses scrolling by rewriting driver properties on the devices themselves, not by handling
 * scroll events. start mends what an earlier run left, watches for device changes and runs apply,
 * which brings the devices to the values the preferences ask for; later device changes lead to
 * another apply on the main loop. m_changed holds the devices it has changed, with their original
 * and written values, and is saved to the record file before a reversal is written. stop and
 * giveUp end the watch first and then put the devices back.
 */
#include "mouse/ScrollEventTap.h"

#include "mouse/DeviceProfile.h"
#include "mouse/ScrollDriver.h"
#include "mouse/ScrollReversalPlan.h"
#include "platform/PointerDevices.h"

#include <algorithm>
#include <optional>

namespace plim {

namespace {

// The device of the list with this number and name: a number freed by an unplugged device may be
// given to another one, which must not get the first one's value back.
bool isPresent(const std::vector<PointerDevice>& devices, int deviceId, const QString& name)
{
    return std::any_of(devices.begin(), devices.end(),
        [&](const PointerDevice& device) { return device.id == deviceId && device.name == name; });
}

bool asksForAnything(const ScrollPreferences& preferences)
{
    return preferences.reversedAxes(DeviceProfile::mouse).any()
        || preferences.reversedAxes(DeviceProfile::trackpad).any();
}

} // namespace

ScrollEventTap::ScrollEventTap(PointerDevices& devices, Scheduler& scheduler, Log& log,
    const QString& recordFolder, ScrollPreferences preferences)
    : m_devices(devices)
    , m_scheduler(scheduler)
    , m_log(log, QStringLiteral("scroll"))
    , m_record(recordFolder, devices.desktopName())
    , m_preferences(preferences)
{
}

ScrollEventTap::~ScrollEventTap()
{
    // Nobody is left to tell; the devices still go back.
    m_onStatusChange = nullptr;
    stop();
}

ScrollEventTap::Status ScrollEventTap::status() const
{
    std::lock_guard lock(m_statusMutex);
    return m_status;
}

void ScrollEventTap::setPreferences(const ScrollPreferences& preferences)
{
    // Stored first, since start and apply read the axes from here.
    m_preferences = preferences;
    if (preferences.isEnabled && !isActive()) {
        start();
    } else if (!preferences.isEnabled && isActive()) {
        stop();
    } else if (isActive()) {
        apply();
    }
}

void ScrollEventTap::start()
{
    if (isActive()) {
        return;
    }
    // Has to come before apply, which would otherwise take a leftover [-1,1,1] for the desktop's
    // own setting and record it as the original.
    restoreAfterCrash();
    if (!m_devices.isAvailable()) {
        m_log.error(
            QStringLiteral("the display has no input extension to set devices with; scroll reversal is off"));
        setStatus(Status::unavailable(Status::Cause::noInputExtension));
        return;
    }
    m_watch = m_devices.observe([this](const PointerDeviceChange& change) { onChange(change); });
    // A start always reports, also when the status is the one it had.
    const Status before = status();
    // apply reports a changed status itself, and after a refusal giveUp has reported, so only the
    // unchanged case is left to send here.
    if (apply() && status() == before) {
        setStatus(before);
    }
}

void ScrollEventTap::stop()
{
    // The watch and the pending pass go first, so that the writes of restoreAll cannot set off an
    // apply that reverses the devices again.
    m_watch.reset();
    m_pendingApply.cancel();
    m_pendingApply = {};
    // With nothing changed the record file is left alone too: one that restoreAfterCrash kept for
    // want of the input extension stays for a later run.
    if (!m_changed.empty()) {
        restoreAll();
    }
    if (status().kind() != Status::Case::failed) {
        setStatus(Status::stopped());
    }
}

// Brings each device to its planned value and keeps m_changed in step; returns false only after a
// refusal, when giveUp has already put the devices back. A device that holds its target is
// skipped, so a repeated pass writes nothing to it.
bool ScrollEventTap::apply()
{
    const std::vector<PointerDevice> devices = m_devices.devices();
    bool recordChanged = false;
    for (auto it = m_changed.begin(); it != m_changed.end();) {
        if (isPresent(devices, it->first, it->second.deviceName)) {
            ++it;
        } else {
            it = m_changed.erase(it);
            recordChanged = true;
        }
    }

    std::vector<ScrollDeviceNote> notes;
    bool reversible = false;
    for (const PointerDevice& device : devices) {
        const std::optional<DeviceProfile> profile = classifyDevice(device);
        const std::optional<ScrollDriver> driver = scrollDriverOf(device);
        if (!profile || !driver) {
            continue;
        }
        const ScrollAxes axes = m_preferences.reversedAxes(*profile);
        const QString property = scrollProperty(*driver);
        const std::optional<DeviceProperty> current = m_devices.property(device.id, property);
        std::optional<ScrollDeviceRecord> recorded;
        if (const auto found = m_changed.find(device.id); found != m_changed.end()) {
            recorded = found->second;
        }
        if (!current) {
            // erase stands left of the ||: the other way round, a recordChanged already true would
            // skip it.
            recordChanged = m_changed.erase(device.id) > 0 || recordChanged;
            continue;
        }
        // The plan starts from the recorded original, as the current value may be our own
        // reversal. With original [1,1,1] and written [-1,1,1], a device at [-1,1,1] keeps [1,1,1]
        // as its original, while one at [2,1,1] gets [2,1,1].
        DeviceProperty original = recorded ? recorded->original : *current;
        if (recorded && *current != recorded->written) {
            // The desktop set another direction since: that is the direction to reverse now.
            m_log.info(QStringLiteral("%1 was set anew by someone else").arg(device.name));
            original = *current;
        }
        const std::optional<ScrollReversalPlan> plan = ScrollReversalPlan::make(*driver, original, axes);
        if (!plan) {
            // Nothing to reverse on it any more (this axis has no opposite): it goes back as the
            // desktop set it.
            if (recorded && *current == recorded->written) {
                restore(*recorded);
            }
            recordChanged = m_changed.erase(device.id) > 0 || recordChanged;
            continue;
        }
        // Counts the request and not the outcome: a device that the plan leaves as it is, with a
        // note, still keeps the status at running.
        reversible = reversible || axes.any();
        if (plan->note) {
            notes.push_back(ScrollDeviceNote { device.name, *plan->note });
        }
        if (*current == plan->target) {
            // Nothing to write; the record only follows what the device holds.
            if (plan->target == original) {
                recordChanged = m_changed.erase(device.id) > 0 || recordChanged;
            } else {
                const ScrollDeviceRecord now { device.id, device.name, property, original, plan->target };
                if (recorded != now) {
                    m_changed[device.id] = now;
                    recordChanged = true;
                }
            }
            continue;
        }

        // True when a reversed device is to hold the desktop's value again. Its record is dropped
        // only after the write has been tried.
        const bool puttingBack = plan->target == original;
        if (!puttingBack) {
            // Noted before the device changes, so that a crash right after cannot lose the original.
            m_changed[device.id]
                = ScrollDeviceRecord { device.id, device.name, property, original, plan->target };
            saveRecord();
            // The save covered the whole map, with the entries dropped for earlier devices, so
            // nothing is pending.
            recordChanged = false;
        }
        switch (m_devices.setProperty(device.id, property, plan->target)) {
        case PointerDevices::WriteResult::written:
            m_log.info(puttingBack ? QStringLiteral("put back %1").arg(device.name)
                                   : QStringLiteral("reversed %1").arg(device.name));
            if (puttingBack) {
                m_changed.erase(device.id);
                recordChanged = true;
            }
            break;
        case PointerDevices::WriteResult::noSuchDevice:
            m_changed.erase(device.id);
            recordChanged = true;
            break;
        case PointerDevices::WriteResult::refused:
            // The device keeps what it had: what was written before, if anything.
            if (recorded && *current == recorded->written) {
                // After a try to reverse, the map holds the new target, which the device never
                // took. Without the old entry back, restoreAll would see a value other than the
                // written one and leave the device reversed.
                m_changed[device.id] = *recorded;
            } else {
                m_changed.erase(device.id);
            }
            giveUp(device.name);
            return false;
        }
    }
    if (recordChanged) {
        saveRecord();
    }
    // Unavailable needs both a wish and no device to meet it; with no axis asked for, the status
    // is running even without devices.
    const Status next = reversible || !asksForAnything(m_preferences)
        ? Status::running(std::move(notes))
        : Status::unavailable(Status::Cause::noReversibleDevice);
    if (next != status()) {
        setStatus(next);
    }
    return true;
}

void ScrollEventTap::scheduleApply()
{
    if (m_pendingApply.isValid()) {
        return;
    }
    // A device comes with a burst of events (added, enabled, each property made): one look at
    // the devices on the next turn answers them all.
    m_pendingApply = m_scheduler.main().postAfter(0, [this] {
        // Emptied before the pass, because scheduleApply posts nothing while this handle is valid.
        m_pendingApply = {};
        if (isActive()) {
            apply();
        }
    });
}

void ScrollEventTap::onChange(const PointerDeviceChange& change)
{
    if (!isActive()) {
        return;
    }
    switch (change.kind) {
    case PointerDeviceChange::Kind::removed:
        // Dropped at once: a like-named device plugged in under the same number before the next
        // pass would match the old record by number and name.
        if (const auto found = m_changed.find(change.deviceId); found != m_changed.end()) {
            m_log.info(QStringLiteral("%1 was unplugged").arg(found->second.deviceName));
            m_changed.erase(found);
            saveRecord();
        }
        scheduleApply();
        return;
    case PointerDeviceChange::Kind::added:
        scheduleApply();
        return;
    case PointerDeviceChange::Kind::propertyChanged:
        // A write by apply may itself be reported here; the pass it causes finds the target in
        // place and writes nothing, so this does not loop.
        if (isScrollRelevantProperty(change.property)) {
            scheduleApply();
        }
        return;
    }
}

// Writes the original only over the value that reversal wrote, and returns true only when that
// succeeded. m_changed and the record file are left to the caller.
bool ScrollEventTap::restore(const ScrollDeviceRecord& record)
{
    const std::optional<DeviceProperty> current = m_devices.property(record.deviceId, record.property);
    if (!current) {
        return false;
    }
    if (*current != record.written) {
        m_log.info(QStringLiteral("%1 is left as someone else set it").arg(record.deviceName));
        return false;
    }
    if (m_devices.setProperty(record.deviceId, record.property, record.original)
        != PointerDevices::WriteResult::written) {
        m_log.error(QStringLiteral("could not put back the scroll direction of %1").arg(record.deviceName));
        return false;
    }
    m_log.info(QStringLiteral("put back %1").arg(record.deviceName));
    return true;
}

void ScrollEventTap::restoreAll()
{
    const std::vector<PointerDevice> devices = m_devices.devices();
    for (const auto& [id, record] : m_changed) {
        if (isPresent(devices, id, record.deviceName)) {
            restore(record);
        }
    }
    m_changed.clear();
    saveRecord();
}

void ScrollEventTap::restoreAfterCrash()
{
    if (m_restoredAfterCrash) {
        return;
    }
    m_restoredAfterCrash = true;
    if (!m_record.exists()) {
        return;
    }
    if (!m_devices.isAvailable()) {
        m_log.error(QStringLiteral("devices an earlier run changed cannot be put back: no input extension"));
        return;
    }
    std::vector<ScrollDeviceRecord> records;
    try {
        records = m_record.read();
    } catch (const ScrollRecordError& error) {
        m_log.error(QStringLiteral("the record of changed devices is unreadable and is dropped: %1")
                        .arg(error.message()));
        m_record.remove();
        return;
    }
    const std::vector<PointerDevice> devices = m_devices.devices();
    int restored = 0;
    for (const ScrollDeviceRecord& record : records) {
        // A record whose device is gone, or was set anew since, is not counted: three records with
        // one mouse unplugged log "2 of 3" when the others go back.
        if (isPresent(devices, record.deviceId, record.deviceName) && restore(record)) {
            ++restored;
        }
    }
    if (!m_record.remove()) {
        m_log.error(QStringLiteral("could not remove %1").arg(m_record.path()));
    }
    m_log.notice(QStringLiteral("put back %1 of %2 devices an earlier run left reversed")
                     .arg(restored)
                     .arg(records.size()));
}

void ScrollEventTap::giveUp(const QString& deviceName)
{
    m_log.error(QStringLiteral("%1 refused the change; scroll reversal stops").arg(deviceName));
    m_watch.reset();
    m_pendingApply.cancel();
    m_pendingApply = {};
    restoreAll();
    setStatus(Status::refusedBy(deviceName));
}

void ScrollEventTap::saveRecord()
{
    std::vector<ScrollDeviceRecord> records;
    for (const auto& [id, record] : m_changed) {
        records.push_back(record);
    }
    try {
        m_record.write(records);
    } catch (const ScrollRecordError& error) {
        // The devices still go back at stop and quit; only a crash would leave them changed.
        m_log.error(error.message());
    }
}

void ScrollEventTap::setStatus(const Status& status)
{
    {
        std::lock_guard lock(m_statusMutex);
        m_status = status;
    }
    m_log.info(QStringLiteral("status: %1").arg(status.description()));
    if (m_onStatusChange) {
        // The handler is copied into the task, so a later change of m_onStatusChange or the end of
        // this object does not affect a report already posted.
        m_scheduler.main().post([handler = m_onStatusChange, status] { handler(status); });
    }
}

} // namespace plim
