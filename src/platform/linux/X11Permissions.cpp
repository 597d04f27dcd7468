#include "platform/linux/X11Permissions.h"

#include "platform/linux/AtspiToolkitSwitch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

namespace plim {

namespace {

// The accessibility bus answers at once or not at all: a hung session bus must not hang us.
constexpr int busTimeoutMilliseconds = 1000;

} // namespace

bool X11Permissions::isAccessibilityBusEnabled()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    const QDBusMessage reply = bus.call(call, QDBus::Block, busTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const QVariant value = reply.arguments().front().value<QDBusVariant>().variant();
    return value.typeId() == QMetaType::Bool && value.toBool();
}

namespace {

// GNOME keeps the switch in its settings too, and its bus launcher follows that key at the next
// login; without GNOME's schema the program is missing or the key is refused, and nothing happens.
void setGnomeToolkitAccessibility(bool on)
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) {
        return;
    }
    QProcess::startDetached(gsettings,
        { QStringLiteral("set"), QStringLiteral("org.gnome.desktop.interface"),
            QStringLiteral("toolkit-accessibility"), on ? QStringLiteral("true") : QStringLiteral("false") });
}

} // namespace

bool X11Permissions::isProcessTrusted(TrustPrompt prompt)
{
    bool trusted = isAccessibilityBusEnabled();
    if (!trusted && prompt == TrustPrompt::prompt) {
        AtspiToolkitSwitch::setEnabled(true);
        setGnomeToolkitAccessibility(true);
        trusted = isAccessibilityBusEnabled();
        if (!trusted) {
            openSettings(SettingsPage::accessibility);
        }
    }
    return trusted;
}

bool X11Permissions::resetAccessibility()
{
    AtspiToolkitSwitch::setEnabled(false);
    const bool on = AtspiToolkitSwitch::setEnabled(true);
    setGnomeToolkitAccessibility(true);
    return on && isAccessibilityBusEnabled();
}

bool X11Permissions::openSettings(SettingsPage page)
{
    if (page != SettingsPage::accessibility) {
        return false;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
    if (program.isEmpty()) {
        return false;
    }
    return QProcess::startDetached(program, { QStringLiteral("universal-access") });
}

} // namespace plim
