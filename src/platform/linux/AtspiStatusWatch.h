#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QDBusPendingCallWatcher;

namespace plim {

// The session's accessibility switch (org.a11y.Bus's org.a11y.Status "IsEnabled"), followed by
// its change signal (PropertiesChanged) rather than asked for: one asynchronous read at the
// start, the signal after that, a new read only when the signal says the value was dropped. The
// switch is set asynchronously too. Nothing here blocks but value() before the first answer.
//
// Main thread only; the answers and signals arrive on it.
class AtspiStatusWatch final : public QObject {
    Q_OBJECT
public:
    explicit AtspiStatusWatch(QDBusConnection bus, QObject* parent = nullptr);
    ~AtspiStatusWatch() override;
    AtspiStatusWatch(const AtspiStatusWatch&) = delete;
    AtspiStatusWatch& operator=(const AtspiStatusWatch&) = delete;

    // The switch as last heard; false when the bus cannot say. Asked before the first answer
    // has come, it waits for that answer (a bounded time, once in the program's life).
    bool value();
    // The switch as last heard; none before the first answer.
    std::optional<bool> known() const { return m_value; }

    // Asks the bus to set the switch; `done` runs on the main queue with whether the bus took it.
    void request(bool enabled, std::function<void(bool accepted)> done);

    // Runs whenever the heard value changes.
    std::function<void(bool enabled)> onChanged;

private slots:
    void propertiesChanged(
        const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read();
    void heard(bool enabled);

    QDBusConnection m_bus;
    std::optional<bool> m_value;
    QDBusPendingCallWatcher* m_reading = nullptr;
};

} // namespace plim
