#pragma once

#include "effects/AccessibilityAnnouncer.h"

namespace plim {

class Log;

// Announces through the accessibility bus the way this desktop's screen reader listens: the
// window that shows the message is on the bus as a notification named after it, and a screen
// reader reads out a notification whose "showing" state turns on (Qt's bridge sends that state
// as a tool window is shown). Qt 6.4 offers no announcement of its own, and the bus's
// announcement event is younger than the desktop's bus. The priority has no counterpart there.
//
// The notification role is given through an accessibility factory installed for the process's
// lifetime by the first announcer made: every plain top-level window made after that answers as
// a notification from the moment announce() marks it, whatever Qt asked of it before.
// Each announcement is also logged at debug level. Main thread.
class NotificationAnnouncer final : public AccessibilityAnnouncer {
public:
    explicit NotificationAnnouncer(Log& log);
    NotificationAnnouncer(const NotificationAnnouncer&) = delete;
    NotificationAnnouncer& operator=(const NotificationAnnouncer&) = delete;

    void announce(const QString& message, AnnouncementPriority priority, QWidget& shownIn) override;

    // Whether announce() marked `window` as a notification.
    static bool isNotification(const QWidget& window);

private:
    Log& m_log;
};

} // namespace plim
