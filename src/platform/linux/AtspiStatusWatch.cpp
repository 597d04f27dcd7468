#include "platform/linux/AtspiStatusWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace plim {

namespace {

const QString service = QStringLiteral("org.a11y.Bus");
const QString path = QStringLiteral("/org/a11y/bus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString status = QStringLiteral("org.a11y.Status");
const QString enabledName = QStringLiteral("IsEnabled");

// The accessibility bus answers at once or not at all: a hung session bus must not hang us.
constexpr int busTimeoutMilliseconds = 1000;

} // namespace

AtspiStatusWatch::AtspiStatusWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected()) {
        m_value = false;
        return;
    }
    m_bus.connect(service, path, properties, QStringLiteral("PropertiesChanged"), this,
        SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

AtspiStatusWatch::~AtspiStatusWatch()
{
    if (m_bus.isConnected()) {
        m_bus.disconnect(service, path, properties, QStringLiteral("PropertiesChanged"), this,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }
}

void AtspiStatusWatch::read()
{
    if (m_reading != nullptr) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Get"));
    call << status << enabledName;
    m_reading = new QDBusPendingCallWatcher(m_bus.asyncCall(call, busTimeoutMilliseconds), this);
    connect(m_reading, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
        m_reading = nullptr;
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        const QVariant value = reply.isValid() ? reply.value().variant() : QVariant();
        heard(value.typeId() == QMetaType::Bool && value.toBool());
    });
}

bool AtspiStatusWatch::value()
{
    if (!m_value && m_reading != nullptr) {
        // Delivers the answer to read()'s handler before it returns.
        m_reading->waitForFinished();
    }
    return m_value.value_or(false);
}

void AtspiStatusWatch::request(bool enabled, std::function<void(bool)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, properties, QStringLiteral("Set"));
    call << status << enabledName << QVariant::fromValue(QDBusVariant(enabled));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, busTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
        [done = std::move(done)](QDBusPendingCallWatcher* finished) {
            finished->deleteLater();
            if (done) {
                done(!finished->isError());
            }
        });
}

void AtspiStatusWatch::propertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    if (interface != status) {
        return;
    }
    if (const auto found = changed.find(enabledName); found != changed.end()) {
        heard(found->toBool());
    } else if (invalidated.contains(enabledName)) {
        read();
    }
}

void AtspiStatusWatch::heard(bool enabled)
{
    const bool changed = m_value != enabled;
    m_value = enabled;
    if (changed && onChanged) {
        onChanged(enabled);
    }
}

} // namespace plim
