#pragma once

#include "model/Point.h"
#include "model/Size.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace plim {

// How each application on the bus places what it answers, where that differs from the screen
// coordinates every toolkit is asked for:
// - A toolkit may answer in its windows' coordinates only (GTK 4 refuses screen coordinates for
//   text and answers window ones for frames whatever it is asked): its objects are asked in window
//   coordinates and their window's place on screen is added, which the locator finds in the
//   window stack by the application's process and the window's size.
// - A toolkit may give its characters no height (a KDE editor component): noted once seen, so
//   that every range of its texts is given its rows' heights (AtspiFlatRows).
// - A toolkit may answer the offset at a point without looking at the point (a KDE editor
//   component answers 0 everywhere), or never answer that call at all (GTK 4.8): either is noted
//   once seen, and the call is not believed, or not made, for that application again.
// Connection names are never given out again, so what is noted of one stays true while it lives.
// Thread-safe; the locator runs on the caller's thread.
class AtspiPlacing {
public:
    using Deadline = std::chrono::steady_clock::time_point;
    // The place on screen of the top-left corner of the application's window whose size the
    // toolkit gives as `size` (in its own coordinates); none when no such window is on screen.
    using Locator = std::function<std::optional<Point>(const QString& busName, const Size& size, Deadline deadline)>;

    enum class OffsetAtPoint : std::uint8_t {
        answered, // believed
        pointIgnored, // the same answer wherever the point lies
        unanswered, // the call is left unanswered
    };

    void setLocator(Locator locator);
    std::optional<Point> windowOrigin(const QString& busName, const Size& size, Deadline deadline) const;

    bool answersInWindowCoordinates(const QString& busName) const;
    void noteWindowCoordinates(const QString& busName, bool window);

    // Whether an embedded tree of the application was found placed apart from its container
    // (AtspiObject::placement()): its objects then learn their placement from their parents.
    bool hasShiftedTrees(const QString& busName) const;
    void noteShiftedTrees(const QString& busName);

    // Whether the application gives its characters a width but no height (AtspiFlatRows).
    bool hasFlatRows(const QString& busName) const;
    void noteFlatRows(const QString& busName);

    OffsetAtPoint offsetAtPoint(const QString& busName) const;
    void noteOffsetAtPoint(const QString& busName, OffsetAtPoint kind);

    // Whether a toolkit of this name and version answers in window coordinates only.
    static bool windowCoordinatesOnly(const QString& toolkitName, const QString& version);

private:
    mutable std::mutex m_mutex;
    Locator m_locator;
    QHash<QString, bool> m_window;
    QHash<QString, bool> m_shifted;
    QHash<QString, bool> m_flat;
    QHash<QString, OffsetAtPoint> m_offsets;
};

} // namespace plim
