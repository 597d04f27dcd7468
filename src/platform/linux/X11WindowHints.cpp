#include "platform/linux/X11WindowHints.h"

#include "platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace plim {

X11WindowHints::X11WindowHints(const X11Connection& connection)
    : m_connection(connection)
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

X11WindowHints::~X11WindowHints()
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

X11WindowHints::Hints X11WindowHints::hints(WindowRole role)
{
    // A panel or popover is part of the program, which has its task already (or none, living in
    // the status area): it has none of its own, nor a place on the pager. Utility is the type of
    // a floating window that serves the program, which window managers keep undecorated in size
    // and above their own windows where asked.
    const QList<QByteArray> secondary { "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" };
    switch (role) {
    case WindowRole::panel:
    case WindowRole::popover:
        return { "_NET_WM_WINDOW_TYPE_UTILITY", secondary };
    case WindowRole::dialog:
        return { "_NET_WM_WINDOW_TYPE_DIALOG", secondary };
    case WindowRole::mark:
        // It bypasses the window manager, which reads neither; its place is kept by X11MarkStacking.
        return {};
    }
    return {};
}

bool X11WindowHints::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Show || !watched->isWidgetType()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow()) {
        return false;
    }
    const std::optional<WindowRole> role = declaredWindowRole(*widget);
    if (role && *role != WindowRole::mark && widget->windowHandle() != nullptr) {
        apply(std::uint32_t(widget->winId()), hints(*role));
    }
    return false;
}

void X11WindowHints::apply(std::uint32_t window, const Hints& wanted) const
{
    // On Qt's connection, so that the writes come before Qt's own map of the window, and Qt finds
    // the states when it adds its own.
    xcb_connection_t* c = qtConnection();
    if (c == nullptr) {
        return;
    }
    const std::uint32_t type = m_connection.atom(wanted.type.constData());
    if (type != 0) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_connection.atom("_NET_WM_WINDOW_TYPE"),
            XCB_ATOM_ATOM, 32, 1, &type);
    }
    const std::uint32_t stateProperty = m_connection.atom("_NET_WM_STATE");
    std::vector<std::uint32_t> states;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, stateProperty, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (reply != nullptr && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        states.assign(values, values + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    for (const QByteArray& name : wanted.states) {
        const std::uint32_t state = m_connection.atom(name.constData());
        if (state != 0 && std::find(states.begin(), states.end(), state) == states.end()) {
            states.push_back(state);
        }
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateProperty, XCB_ATOM_ATOM, 32,
        std::uint32_t(states.size()), states.data());
    xcb_flush(c);
}

} // namespace plim
