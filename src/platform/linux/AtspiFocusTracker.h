#pragma once

#include "platform/linux/AtspiWire.h"

#include <QDBusMessage>
#include <QObject>

#include <mutex>
#include <optional>

namespace plim {

class AtspiBus;

// Follows the keyboard focus across applications from the bus's focus events: the object that
// last said it gained the focus. An object that loses it clears it. Lives on the backend's worker
// thread (its events arrive there); focused() may be asked from any thread.
class AtspiFocusTracker final : public QObject {
    Q_OBJECT

public:
    AtspiFocusTracker() = default;

    // Subscribes to the focus events and asks the registry to have applications send them. Call on
    // the worker thread.
    void start(AtspiBus& bus);

    std::optional<AtspiWire::ObjectPath> focused() const;

private slots:
    void stateChanged(const QDBusMessage& message);
    void focusEvent(const QDBusMessage& message);

private:
    mutable std::mutex m_mutex;
    std::optional<AtspiWire::ObjectPath> m_focused;
};

} // namespace plim
