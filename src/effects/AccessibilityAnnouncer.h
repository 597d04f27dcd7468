#pragma once

#include <QString>

class QWidget;

namespace plim {

// How urgently a screen reader should speak an announcement.
enum class AnnouncementPriority { low, medium, high };

// Has a screen reader speak a short text without moving the focus: the text a window of ours is
// about to show (a toast), said as that window shows. Main thread. Nothing throws; with no screen
// reader running nothing is spoken.
class AccessibilityAnnouncer {
public:
    virtual ~AccessibilityAnnouncer() = default;

    // Called before `shownIn` is shown; `shownIn` outlives nothing the announcer keeps.
    virtual void announce(const QString& message, AnnouncementPriority priority, QWidget& shownIn) = 0;
};

} // namespace plim
