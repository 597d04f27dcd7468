#pragma once

#include "platform/Screens.h"
#include "platform/sim/SimObservers.h"

#include <mutex>
#include <set>

namespace plim::sim {

// The displays and windows of the simulated desktop: one 1440 x 900 pt screen with a 25 pt
// panel at the top and two pixels per point, and no windows, unless a test sets others.
//
// Screen changes reach the observers at once, inside setScreens, unless notifications go through
// a queue (setNotificationQueue: then on a later turn of that queue, as on a real desktop). The
// window list is the one the test sets, front to back, filtered as asked. Overlay windows are
// only recorded (the simulated window list holds no program windows). Thread-safe.
class SimScreens final : public Screens {
public:
    static Screen standardScreen() { return Screen { Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875), 2, 1 }; }

    SimScreens() = default;
    SimScreens(const SimScreens&) = delete;
    SimScreens& operator=(const SimScreens&) = delete;

    std::vector<Screen> screens() const override;
    std::vector<WindowInfo> windowList(WindowListScope scope, DesktopElements desktopElements) const override;
    ObserverToken observeScreenChanges(std::function<void()> handler) override;
    void registerOverlayWindow(QWindow& window) override;
    void unregisterOverlayWindow(QWindow& window) override;

    // Changes the arrangement and tells the observers.
    void setScreens(std::vector<Screen> screens);
    // The desktop's windows, front to back, as windowList(all, include) answers them.
    void setWindows(std::vector<WindowInfo> windows);
    // Where screen-change notifications go; nullptr for at once.
    void setNotificationQueue(SerialQueue* queue) { m_observers.setQueue(queue); }

    std::set<const QWindow*> overlayWindows() const;
    std::size_t screenObserverCount() const { return m_observers.count(); }

private:
    mutable std::mutex m_mutex;
    std::vector<Screen> m_screens { standardScreen() };
    std::vector<WindowInfo> m_windows;
    std::set<const QWindow*> m_overlays;
    SimObservers<> m_observers;
};

} // namespace plim::sim
