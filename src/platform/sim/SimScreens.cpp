/*
 * Answers display and window queries from lists that a test sets, handing out copies made under
 * one mutex, so a caller's result does not change afterwards. Replacing the screens notifies
 * observers; replacing the windows does not.
 */
#include "platform/sim/SimScreens.h"

namespace plim::sim {

std::vector<Screen> SimScreens::screens() const
{
    std::lock_guard lock(m_mutex);
    return m_screens;
}

std::vector<WindowInfo> SimScreens::windowList(WindowListScope scope, DesktopElements desktopElements) const
{
    std::lock_guard lock(m_mutex);
    std::vector<WindowInfo> list;
    for (const WindowInfo& window : m_windows) {
        if (scope == WindowListScope::onScreenOnly && !window.isOnScreen) {
            continue;
        }
        // Applied in addition to the on-screen filter; the windows that remain keep their order.
        if (desktopElements == DesktopElements::exclude && window.layer == WindowLayer::desktop) {
            continue;
        }
        list.push_back(window);
    }
    return list;
}

ObserverToken SimScreens::observeScreenChanges(std::function<void()> handler)
{
    return m_observers.add(std::move(handler));
}

void SimScreens::registerOverlayWindow(QWindow& window)
{
    std::lock_guard lock(m_mutex);
    // Only the address is kept, in a set, so registering twice still needs just one unregister.
    m_overlays.insert(&window);
}

void SimScreens::unregisterOverlayWindow(QWindow& window)
{
    std::lock_guard lock(m_mutex);
    m_overlays.erase(&window);
}

void SimScreens::setScreens(std::vector<Screen> screens)
{
    {
        std::lock_guard lock(m_mutex);
        m_screens = std::move(screens);
    }
    // Called after the lock is released: a handler run at once may call screens(), which would
    // deadlock on the same mutex.
    m_observers.notify();
}

void SimScreens::setWindows(std::vector<WindowInfo> windows)
{
    std::lock_guard lock(m_mutex);
    m_windows = std::move(windows);
}

std::set<const QWindow*> SimScreens::overlayWindows() const
{
    std::lock_guard lock(m_mutex);
    return m_overlays;
}

} // namespace plim::sim
