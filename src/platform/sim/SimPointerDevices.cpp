/*
 * Holds a list of pointing devices in memory and turns each accepted write, plug, unplug or
 * outside change into a report. The calls the program makes honour the availability switch, while
 * the ones a test makes work on the list whatever that switch says. A report is posted to the main
 * queue rather than delivered on the spot, so a handler that reads a property back sees its value
 * at delivery time. Queued reports and observer tokens may outlive the object; both look at
 * m_alive before touching it.
 */
#include "platform/sim/SimPointerDevices.h"

#include "platform/Scheduler.h"

#include <algorithm>

namespace plim::sim {

SimPointerDevices::SimPointerDevices(Scheduler& scheduler)
    : m_scheduler(scheduler)
{
}

std::vector<PointerDevice> SimPointerDevices::devices()
{
    std::vector<PointerDevice> out;
    if (!m_available) {
        return out;
    }
    for (const Device& device : m_devices) {
        out.push_back(device.description);
    }
    return out;
}

std::optional<DeviceProperty> SimPointerDevices::property(int deviceId, const QString& name)
{
    const Device* device = m_available ? find(deviceId) : nullptr;
    if (device == nullptr) {
        return std::nullopt;
    }
    const auto found = device->properties.find(name);
    if (found == device->properties.end()) {
        return std::nullopt;
    }
    return found->second;
}

PointerDevices::WriteResult SimPointerDevices::setProperty(
    int deviceId, const QString& name, const DeviceProperty& value)
{
    Device* device = m_available ? find(deviceId) : nullptr;
    if (device == nullptr) {
        return WriteResult::noSuchDevice;
    }
    // Logged before it is judged, so refused writes are recorded too; one for an unknown id or
    // while unavailable has already returned and leaves no trace.
    m_writes.push_back(Write { deviceId, name, value });
    const auto found = device->properties.find(name);
    // Like the X server, a write of another type or width than the property has is an error.
    if (found == device->properties.end() || device->refused.contains(name)
        || found->second.type != value.type || found->second.format != value.format) {
        return WriteResult::refused;
    }
    // The old value is not compared, so writing an equal value still reports a change.
    found->second = value;
    report(PointerDeviceChange { PointerDeviceChange::Kind::propertyChanged, deviceId, name });
    return WriteResult::written;
}

ObserverToken SimPointerDevices::observe(ChangeHandler handler)
{
    // The handler is dropped here: an observer registered while unavailable stays deaf even after
    // setAvailable(true).
    if (!m_available) {
        return {};
    }
    const int id = m_nextHandler++;
    m_handlers.emplace(id, std::move(handler));
    const std::weak_ptr<int> alive = m_alive;
    return ObserverToken([this, alive, id] {
        if (alive.lock()) {
            m_handlers.erase(id);
        }
    });
}

int SimPointerDevices::plug(PointerDevice device, std::map<QString, DeviceProperty> properties)
{
    device.id = m_nextID++;
    device.properties.clear();
    for (const auto& [name, value] : properties) {
        device.properties << name;
    }
    m_devices.push_back(Device { std::move(device), std::move(properties), {} });
    // Read back from the stored element, because `device` has been moved from.
    const int id = m_devices.back().description.id;
    report(PointerDeviceChange { PointerDeviceChange::Kind::added, id, {} });
    return id;
}

void SimPointerDevices::unplug(int deviceId)
{
    const auto removed = std::remove_if(m_devices.begin(), m_devices.end(),
        [deviceId](const Device& device) { return device.description.id == deviceId; });
    if (removed == m_devices.end()) {
        return;
    }
    m_devices.erase(removed, m_devices.end());
    report(PointerDeviceChange { PointerDeviceChange::Kind::removed, deviceId, {} });
}

void SimPointerDevices::changeProperty(int deviceId, const QString& name, const DeviceProperty& value)
{
    // Works while unavailable, and may replace a value with one of another type or width, which
    // setProperty refuses.
    Device* device = find(deviceId);
    if (device == nullptr) {
        return;
    }
    // Must come before the assignment below, which creates the key; otherwise the description
    // would never list a new name.
    if (!device->properties.contains(name)) {
        device->description.properties << name;
    }
    device->properties[name] = value;
    report(PointerDeviceChange { PointerDeviceChange::Kind::propertyChanged, deviceId, name });
}

void SimPointerDevices::refuseWrites(int deviceId, const QString& name)
{
    // The property need not exist yet, but an unknown device id is ignored.
    if (Device* device = find(deviceId)) {
        device->refused.insert(name);
    }
}

void SimPointerDevices::report(PointerDeviceChange change)
{
    const std::weak_ptr<int> alive = m_alive;
    m_scheduler.main().post([this, alive, change] {
        if (!alive.lock()) {
            return;
        }
        // A handler may detach handlers: call each one still there, from a copy.
        const auto handlers = m_handlers;
        // A handler added during this delivery is not in the copy and first hears the next change.
        for (const auto& [id, handler] : handlers) {
            if (m_handlers.contains(id)) {
                handler(change);
            }
        }
    });
}

// The pointer goes straight into m_devices, so it must not be kept across a plug or unplug.
SimPointerDevices::Device* SimPointerDevices::find(int deviceId)
{
    const auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [deviceId](const Device& device) { return device.description.id == deviceId; });
    return found == m_devices.end() ? nullptr : &*found;
}

} // namespace plim::sim
