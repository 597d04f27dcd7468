#include "platform/linux/X11Permissions.h"

#include "platform/linux/AtspiStatusWatch.h"
#include "platform/linux/AtspiToolkitSwitch.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>

namespace plim {

X11Permissions::X11Permissions()
    // The first read goes out now, so the program's first check finds its answer waiting.
    : m_watch(std::make_unique<AtspiStatusWatch>(QDBusConnection::sessionBus()))
{
    m_watch->onChanged = [this](bool) { m_observers.notify(); };
}

ObserverToken X11Permissions::observeAccessibilityChanges(std::function<void()> handler)
{
    return m_observers.add(std::move(handler));
}

X11Permissions::~X11Permissions() = default;

bool X11Permissions::isAccessibilityBusEnabled()
{
    // Asked off the main thread only (the reset), where waiting on the bus is allowed.
    return AtspiToolkitSwitch::isEnabled().value_or(false);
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
    const bool trusted = m_watch->value();
    if (!trusted && prompt == TrustPrompt::prompt) {
        setGnomeToolkitAccessibility(true);
        m_watch->request(true, [this](bool accepted) {
            if (!accepted) {
                openSettings(SettingsPage::accessibility);
            }
        });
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
