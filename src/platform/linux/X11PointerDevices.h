#pragma once

#include "platform/PointerDevices.h"
#include "platform/linux/X11Connection.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <map>
#include <memory>

struct xcb_connection_t;
class QSocketNotifier;

namespace plim {

// The pointing devices of an X display through version 2 of the input extension: the device list
// (XIQueryDevice, with the device types of version 1 for touchpads), integer device properties
// (XIGetProperty, XIChangeProperty) and the hierarchy and property events of every device.
//
// Requests go over a connection of their own; events arrive on a second one that makes no other
// request, so a reply waited for never takes an event off the queue the event loop watches.
// Main thread only.
class X11PointerDevices final : public QObject, public PointerDevices {
    Q_OBJECT
public:
    // `displayName` empty for $DISPLAY.
    explicit X11PointerDevices(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~X11PointerDevices() override;
    X11PointerDevices(const X11PointerDevices&) = delete;
    X11PointerDevices& operator=(const X11PointerDevices&) = delete;

    bool isAvailable() const override { return m_available; }
    QString desktopName() const override { return m_desktopName; }
    std::vector<PointerDevice> devices() override;
    std::optional<DeviceProperty> property(int deviceId, const QString& name) override;
    WriteResult setProperty(int deviceId, const QString& name, const DeviceProperty& value) override;
    ObserverToken observe(ChangeHandler handler) override;

    // Reads what has arrived, now (the socket notifier does it by itself on the event loop).
    void drain();

private:
    void report(const PointerDeviceChange& change);
    bool deviceExists(int deviceId);
    std::optional<DeviceProperty> read(int deviceId, std::uint32_t property);
    // The name of an atom, asked of the server once.
    QString atomName(std::uint32_t atom);
    // The atom of `name` when the server knows it already; 0 otherwise (nothing is interned).
    std::uint32_t existingAtom(const QString& name);

    X11Connection m_requests;
    xcb_connection_t* m_events = nullptr;
    std::uint8_t m_opcode = 0;
    bool m_available = false;
    QString m_desktopName;
    QSocketNotifier* m_notifier = nullptr;
    std::map<std::uint32_t, QString> m_atomNames;
    std::map<int, ChangeHandler> m_handlers;
    int m_nextHandler = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace plim
