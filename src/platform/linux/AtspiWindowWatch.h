#pragma once

#include <QDBusMessage>
#include <QObject>

namespace plim {

class AtspiBus;
class AtspiWindowMemory;

// Tells the window memory what applications say of their windows on the bus: the window events
// (created, destroyed, activated, minimised, moved, ...), a change of an application's list of
// windows (the children of its root) and the state changes the bus sends. Lives on the backend's
// worker thread, where its events arrive between the worker's requests; the memory must outlive
// it.
class AtspiWindowWatch final : public QObject {
    Q_OBJECT

public:
    explicit AtspiWindowWatch(AtspiWindowMemory& memory);

    // Subscribes to the events and asks the registry to have applications send them. Call on the
    // worker thread.
    void start(AtspiBus& bus);

private slots:
    void windowEvent(const QDBusMessage& message);
    void childrenChanged(const QDBusMessage& message);
    void stateChanged(const QDBusMessage& message);

private:
    AtspiWindowMemory& m_memory;
};

} // namespace plim
