#include "platform/linux/AtspiFocusTracker.h"

#include <QDBusMessage>
#include <QMetaObject>

#include <gtest/gtest.h>

namespace plim {
namespace {

const QString trackedEditor = QStringLiteral(":1.3");
const QString textView = QStringLiteral("/org/a11y/atspi/accessible/145");
const QString searchField = QStringLiteral("/org/a11y/atspi/accessible/150");

// The bus's events as an application sends them: a change of an object's focused state, or the
// older focus event.
QDBusMessage focusedState(const QString& path, bool focused)
{
    QDBusMessage message = QDBusMessage::createTargetedSignal(
        trackedEditor, path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("StateChanged"));
    message << QStringLiteral("focused") << int(focused) << 0 << QVariant() << QVariantMap();
    return message;
}

QDBusMessage focusEvent(const QString& path)
{
    return QDBusMessage::createTargetedSignal(
        trackedEditor, path, QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"));
}

void deliverToTracker(AtspiFocusTracker& tracker, const QDBusMessage& message, Qt::ConnectionType type = Qt::DirectConnection)
{
    const char* slot = message.member() == QLatin1String("Focus") ? "focusEvent" : "stateChanged";
    ASSERT_TRUE(QMetaObject::invokeMethod(&tracker, slot, type, Q_ARG(QDBusMessage, message)));
}

std::optional<AtspiWire::ObjectPath> trackedAt(const QString& path)
{
    return AtspiWire::ObjectPath { trackedEditor, path };
}

// A hot key's grab takes the focus from the application while the key is down: an trackedEditor that had
// the focus before the events were followed says so only by losing it, and an object that loses
// the focus while none gains it is still the focused one for the copy key's read.
TEST(AtspiFocusTracker, AnObjectThatLostTheFocusWhileNoneGainedItIsStillAnswered)
{
    AtspiFocusTracker tracker;
    EXPECT_EQ(tracker.focused(), std::nullopt);
    deliverToTracker(tracker, focusedState(textView, false));
    EXPECT_EQ(tracker.focused(), trackedAt(textView)) << "lost to the grab, focused before it";
    deliverToTracker(tracker, focusedState(textView, true));
    EXPECT_EQ(tracker.focused(), trackedAt(textView)) << "given back when the key is let go";

    deliverToTracker(tracker, focusedState(searchField, false));
    EXPECT_EQ(tracker.focused(), trackedAt(textView)) << "another object's loss says nothing of the focused one";
    deliverToTracker(tracker, focusedState(textView, false));
    deliverToTracker(tracker, focusedState(searchField, true));
    EXPECT_EQ(tracker.focused(), trackedAt(searchField)) << "the focus moved on";
    deliverToTracker(tracker, focusedState(textView, false));
    deliverToTracker(tracker, focusEvent(textView));
    EXPECT_EQ(tracker.focused(), trackedAt(textView));
}

// The events come in on the tracker's thread while it is busy with a read: catchUp takes them.
TEST(AtspiFocusTracker, EventsWaitingOnItsThreadAreTakenWhenItCatchesUp)
{
    qRegisterMetaType<QDBusMessage>();
    AtspiFocusTracker tracker;
    deliverToTracker(tracker, focusedState(textView, true), Qt::QueuedConnection);
    EXPECT_EQ(tracker.focused(), std::nullopt);
    tracker.catchUp();
    EXPECT_EQ(tracker.focused(), trackedAt(textView));
}

} // namespace
} // namespace plim
