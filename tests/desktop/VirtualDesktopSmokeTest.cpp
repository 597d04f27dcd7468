// The desktop tests run inside the virtual desktop (scripts/vdesk): an X server, a D-Bus
// session and the accessibility bus. This checks that a Qt program started there really
// gets all three, so a broken desktop shows up here rather than as odd failures elsewhere.
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

bool onVirtualDesktop()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") && QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(VirtualDesktop, QtProgramSeesTheDisplay)
{
    if (!onVirtualDesktop()) {
        GTEST_SKIP() << "no X display: run through scripts/vdesk";
    }
    ASSERT_FALSE(QGuiApplication::screens().isEmpty());
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    EXPECT_GT(geometry.width(), 0);
    EXPECT_GT(geometry.height(), 0);
}

TEST(VirtualDesktop, AccessibilityBusIsReachableAndEnabled)
{
    if (!onVirtualDesktop()) {
        GTEST_SKIP() << "no X display: run through scripts/vdesk";
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected()) << "no D-Bus session bus";

    QDBusInterface bus(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.a11y.Bus"), session);
    QDBusReply<QString> address = bus.call(QStringLiteral("GetAddress"));
    ASSERT_TRUE(address.isValid()) << address.error().message().toStdString();
    ASSERT_FALSE(address.value().isEmpty());

    QDBusInterface properties(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), session);
    QDBusReply<QDBusVariant> enabled = properties.call(
        QStringLiteral("Get"), QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"));
    ASSERT_TRUE(enabled.isValid()) << enabled.error().message().toStdString();
    EXPECT_TRUE(enabled.value().variant().toBool());

    QDBusConnection a11y = QDBusConnection::connectToBus(address.value(), QStringLiteral("plim-smoke-a11y"));
    EXPECT_TRUE(a11y.isConnected()) << a11y.lastError().message().toStdString();
    QDBusConnection::disconnectFromBus(QStringLiteral("plim-smoke-a11y"));
}

} // namespace
