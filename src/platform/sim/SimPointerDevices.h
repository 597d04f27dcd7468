#pragma once

#include "platform/PointerDevices.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace plim {
class Scheduler;
}

namespace plim::sim {

// The pointing devices of the simulated desktop. Tests plug devices in with the properties their
// drivers would make (plug), unplug them, change a property as another program would
// (changeProperty), make a device refuse writes to a property (refuseWrites) or take the input
// extension away (setAvailable), and read back what the program wrote (property, writes).
//
// Changes are reported through the scheduler's main queue, like the real event loop reports
// them; writes by the program are reported too, as the X server does. Main thread only.
class SimPointerDevices final : public PointerDevices {
public:
    struct Write {
        int deviceId = 0;
        QString property;
        DeviceProperty value;

        bool operator==(const Write&) const = default;
    };

    explicit SimPointerDevices(Scheduler& scheduler);
    SimPointerDevices(const SimPointerDevices&) = delete;
    SimPointerDevices& operator=(const SimPointerDevices&) = delete;

    bool isAvailable() const override { return m_available; }
    QString desktopName() const override { return m_desktopName; }
    std::vector<PointerDevice> devices() override;
    std::optional<DeviceProperty> property(int deviceId, const QString& name) override;
    WriteResult setProperty(int deviceId, const QString& name, const DeviceProperty& value) override;
    ObserverToken observe(ChangeHandler handler) override;

    // A desktop whose input server has no device properties.
    void setAvailable(bool available) { m_available = available; }
    void setDesktopName(QString name) { m_desktopName = std::move(name); }

    // Plugs in a device with these properties; `device.id` and `device.properties` are filled in
    // here. Answers the new device's id (ids count up from 6, never reused).
    int plug(PointerDevice device, std::map<QString, DeviceProperty> properties);
    void unplug(int deviceId);

    // Another program (the desktop's settings) makes or changes a property of the device.
    void changeProperty(int deviceId, const QString& name, const DeviceProperty& value);

    // Writes of the program to this property of the device answer `refused` from now on and
    // change nothing.
    void refuseWrites(int deviceId, const QString& name);

    // Every write the program made, in order, refused ones included.
    const std::vector<Write>& writes() const { return m_writes; }

private:
    struct Device {
        PointerDevice description;
        std::map<QString, DeviceProperty> properties;
        std::set<QString> refused;
    };

    void report(PointerDeviceChange change);
    Device* find(int deviceId);

    Scheduler& m_scheduler;
    bool m_available = true;
    QString m_desktopName = QStringLiteral(":0");
    std::vector<Device> m_devices;
    int m_nextID = 6;
    std::vector<Write> m_writes;
    std::map<int, ChangeHandler> m_handlers;
    int m_nextHandler = 0;
    // Reports still queued when this goes away are dropped.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace plim::sim
