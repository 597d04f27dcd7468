#pragma once

#include <QDBusMessage>
#include <QObject>

namespace plim {

class AtspiBus;
class AtspiTreeChanges;
class AtspiWindowMemory;

// Tells the window memory what applications say of their windows on the bus: the window events
// (created, destroyed, activated, minimised, moved, ...), a change of an application's list of
// windows (the children of its root) and the state changes the bus sends. Counts in the tree
// changes every change of children anywhere in an application, every element shown or hidden and
// every window event. Lives on the backend's worker thread, where its events arrive between the
// worker's requests; the memory and the changes must outlive it.
class AtspiWindowWatch final : public QObject {
    Q_OBJECT

public:
    AtspiWindowWatch(AtspiWindowMemory& memory, AtspiTreeChanges& changes);

    // Subscribes to the events and asks the registry to have applications send them. Call on the
    // worker thread.
    void start(AtspiBus& bus);

private slots:
    void windowEvent(const QDBusMessage& message);
    void childrenChanged(const QDBusMessage& message);
    void stateChanged(const QDBusMessage& message);

private:
    AtspiWindowMemory& m_memory;
    AtspiTreeChanges& m_changes;
};

} // namespace plim
