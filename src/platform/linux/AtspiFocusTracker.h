#pragma once

#include "platform/linux/AtspiWire.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

#include <chrono>
#include <mutex>
#include <optional>

namespace plim {

class AtspiBus;

// Follows the keyboard focus across applications from the bus's focus events: the object that
// last said it gained the focus. An object that loses it while no other gains it is still
// answered for a moment (lostFocusKept): a key grab takes the focus from the application for as
// long as its key is down (ours, for the copy key, while the key is read) and gives it back when
// the key is let go; an application focused before the events were followed is known from that
// loss too. Lives on the backend's worker thread (its events arrive there); focused() may be
// asked from any thread.
class AtspiFocusTracker final : public QObject {
    Q_OBJECT

public:
    AtspiFocusTracker() = default;

    // Subscribes to the focus events and asks the registry to have applications send them. Call on
    // the worker thread.
    void start(AtspiBus& bus);

    std::optional<AtspiWire::ObjectPath> focused() const;
    // Takes the focus events that have come in but wait on the worker thread's queue (the thread
    // is busy with a read); call on the worker thread.
    void catchUp();
    // catchUp after a round trip on `connection`, the one the events come by: an application's
    // event sent before the answers to a read's calls (which go by a connection of their own) may
    // still be on its way there, and the round trip's answer comes after it. Worker thread.
    void catchUpThrough(QDBusConnection& connection);

    static constexpr std::chrono::milliseconds lostFocusKept { 1000 };

private slots:
    void stateChanged(const QDBusMessage& message);
    void focusEvent(const QDBusMessage& message);

private:
    mutable std::mutex m_mutex;
    std::optional<AtspiWire::ObjectPath> m_focused;
    // The object that lost the focus last while none gained it since, and when.
    std::optional<AtspiWire::ObjectPath> m_lost;
    std::chrono::steady_clock::time_point m_lostAt;
};

} // namespace plim
