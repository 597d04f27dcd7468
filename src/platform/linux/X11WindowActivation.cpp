/*
 * Raises a window and gives it the focus, through the window manager when the root window names
 * one, otherwise by direct requests. An exposed window is handled at once; another joins m_waiting
 * with this object as its event filter, until an exposure completes the request or a hide cancels
 * it.
 */
#include "platform/linux/X11WindowActivation.h"

#include "platform/linux/X11Connection.h"

#include <QEvent>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>

namespace plim {

X11WindowActivation::X11WindowActivation(const X11Connection& connection)
    : m_connection(connection)
{
}

X11WindowActivation::~X11WindowActivation()
{
    // A window destroyed while it waited has left a null QPointer.
    for (const QPointer<QWindow>& window : m_waiting) {
        if (window) {
            window->removeEventFilter(this);
        }
    }
}

bool X11WindowActivation::activate(std::uint32_t window) const
{
    if (!m_connection.isValid()) {
        return false;
    }
    const bool managed = m_connection.cardinal(m_connection.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW)
                             .has_value();
    if (managed) {
        const std::uint32_t current
            = m_connection.cardinal(m_connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW).value_or(0);
        constexpr std::uint32_t fromPager = 2;
        m_connection.sendRootMessage(window, "_NET_ACTIVE_WINDOW", fromPager, XCB_CURRENT_TIME, current);
    } else {
        // Nobody manages the stacking: raise the window and give it the focus ourselves.
        xcb_connection_t* c = m_connection.connection();
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        m_connection.flush();
    }
    // True says the request was issued, not that the window came forward.
    return true;
}

void X11WindowActivation::bringToFront(QWindow& window)
{
    // A window may be exposed while still listed; forgetting it keeps the filter from activating
    // it a second time.
    if (window.isExposed()) {
        forget(window);
        activate(std::uint32_t(window.winId()));
        return;
    }
    // Repeated calls before the exposure keep one entry per window, so the single erase in forget
    // is enough.
    if (std::find(m_waiting.begin(), m_waiting.end(), &window) == m_waiting.end()) {
        m_waiting.emplace_back(&window);
        window.installEventFilter(this);
    }
}

bool X11WindowActivation::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWindow*>(watched);
    if (window == nullptr) {
        return false;
    }
    // Qt also sends Expose when a window stops being exposed, hence the second test.
    if (event->type() == QEvent::Expose && window->isExposed()) {
        forget(*window);
        activate(std::uint32_t(window->winId()));
    } else if (event->type() == QEvent::Hide) {
        // Hidden again before it showed: nothing to bring forward.
        forget(*window);
    }
    // The window still has to handle the event itself.
    return false;
}

void X11WindowActivation::forget(QWindow& window)
{
    const auto found = std::find(m_waiting.begin(), m_waiting.end(), &window);
    if (found != m_waiting.end()) {
        window.removeEventFilter(this);
        m_waiting.erase(found);
    }
}

} // namespace plim
