#pragma once

#include <QString>

namespace plim {

// How urgently a screen reader should speak an announcement.
enum class AnnouncementPriority { low, medium, high };

// Speaks a short text through the screen reader without moving the focus. It belongs with the
// accessibility facility; the toast takes it through this interface until that offers it.
// Main thread. Nothing throws; with no screen reader running nothing is spoken.
class AccessibilityAnnouncer {
public:
    virtual ~AccessibilityAnnouncer() = default;

    virtual void announce(const QString& message, AnnouncementPriority priority) = 0;
};

} // namespace plim
