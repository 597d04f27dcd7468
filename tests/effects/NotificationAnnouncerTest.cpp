#include "effects/NotificationAnnouncer.h"

#include "platform/sim/RecordingLog.h"

#include <QAccessible>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

namespace plim {
namespace {

// An announced window is what a screen reader here speaks as it shows: an accessible of role
// notification named with the message, even where Qt had asked about the window before. Other
// windows and the widgets inside one keep the accessibles Qt gives them.
TEST(NotificationAnnouncerTest, AnAnnouncedWindowIsANotificationNamedWithTheMessage)
{
    sim::RecordingLog log;
    NotificationAnnouncer announcer(log);
    QWidget plain;
    QWidget toast;
    auto* inside = new QLabel(QStringLiteral("inside"), &toast);
    const QAccessible::Role plainRole = QAccessible::queryAccessibleInterface(&plain)->role();
    const QAccessible::Role insideRole = QAccessible::queryAccessibleInterface(inside)->role();
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&toast)->role(), plainRole);
    EXPECT_NE(plainRole, QAccessible::Notification);

    announcer.announce(QStringLiteral("Copied"), AnnouncementPriority::medium, toast);

    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(&toast);
    EXPECT_EQ(announced->role(), QAccessible::Notification);
    EXPECT_EQ(announced->text(QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_TRUE(NotificationAnnouncer::isNotification(toast));
    EXPECT_FALSE(NotificationAnnouncer::isNotification(plain));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), plainRole);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(inside)->role(), insideRole);
    EXPECT_TRUE(log.contains(QStringLiteral("app"), QStringLiteral("announced: Copied")));
}

} // namespace
} // namespace plim
