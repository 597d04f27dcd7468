#include "effects/NotificationAnnouncer.h"

#include "platform/Log.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace plim {

namespace {

constexpr const char* notificationProperty = "plimNotification";

// A plain top-level widget as Qt's own factory makes it, but a notification once marked.
class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window)
        : QAccessibleWidget(window)
    {
    }

    QAccessible::Role role() const override
    {
        return NotificationAnnouncer::isNotification(*widget()) ? QAccessible::Notification
                                                                : QAccessibleWidget::role();
    }
};

// Asked for every object's class and base classes, newest factory first: it answers only for a
// top-level window of a class without a meta-object of its own, which Qt's factory would make a
// plain accessible widget of.
QAccessibleInterface* windowFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    return widget->isWindow() ? new WindowAccessible(widget) : nullptr;
}

} // namespace

NotificationAnnouncer::NotificationAnnouncer(Log& log)
    : m_log(log)
{
    QAccessible::installFactory(windowFactory); // once: Qt keeps a factory only once
}

bool NotificationAnnouncer::isNotification(const QWidget& window)
{
    return window.property(notificationProperty).toBool();
}

void NotificationAnnouncer::announce(const QString& message, AnnouncementPriority, QWidget& shownIn)
{
    shownIn.setProperty(notificationProperty, true);
    shownIn.setAccessibleName(message);
    Logger(m_log, QStringLiteral("app")).debug(QStringLiteral("announced: %1").arg(message));
}

} // namespace plim
