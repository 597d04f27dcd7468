#include "platform/linux/X11MarkStacking.h"

#include "platform/WindowRole.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11RootEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace plim {

X11MarkStacking::X11MarkStacking(const X11Connection& connection, X11RootEvents& events)
    : m_connection(connection)
    , m_events(events)
    , m_stackingAtom(connection.atom("_NET_CLIENT_LIST_STACKING"))
{
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
    m_listener = m_events.addListener([this](std::uint32_t property) {
        if (property == m_stackingAtom && !m_marks.empty()) {
            restack();
        }
    });
}

X11MarkStacking::~X11MarkStacking()
{
    m_events.removeListener(m_listener);
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool X11MarkStacking::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::Expose) {
        return false;
    }
    if (type == QEvent::Expose) {
        // One of our windows the window manager has just mapped and raised, or a mark shown.
        if (!m_marks.empty() && qobject_cast<QWindow*>(watched) != nullptr) {
            restack();
        }
        return false;
    }
    if (!watched->isWidgetType() || !static_cast<QWidget*>(watched)->isWindow()) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(watched);
    if (declaredWindowRole(*widget) == WindowRole::mark) {
        QWindow* window = widget->windowHandle();
        if (window == nullptr) {
            return false;
        }
        if (type == QEvent::Show) {
            m_marks.insert(window);
            // Put in its place before Qt maps it (mapping moves no window in the stack).
            restack();
        } else {
            m_marks.erase(window);
        }
        return false;
    }
    if (!m_marks.empty()) {
        restack();
    }
    return false;
}

std::uint32_t X11MarkStacking::topLevelOf(std::uint32_t window) const
{
    xcb_connection_t* c = m_connection.connection();
    std::uint32_t current = window;
    // A window manager's frames nest a few levels at most.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (tree == nullptr) {
            return 0;
        }
        const std::uint32_t parent = tree->parent;
        const std::uint32_t root = tree->root;
        std::free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE) {
            return current;
        }
        current = parent;
    }
    return current;
}

void X11MarkStacking::restack()
{
    xcb_connection_t* ours = qtConnection();
    xcb_connection_t* c = m_connection.connection();
    if (ours == nullptr || c == nullptr || m_marks.empty()) {
        return;
    }
    std::set<std::uint32_t> marks;
    for (QWindow* window : m_marks) {
        marks.insert(std::uint32_t(window->winId()));
    }
    // Every top-level window of ours that shows, in whatever frame the window manager gave it.
    // A round trip on Qt's connection first, so that the server's tree holds what Qt just did.
    std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
    std::set<std::uint32_t> own;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const auto native = std::uint32_t(window->winId());
        if (window->isVisible() && marks.count(native) == 0) {
            own.insert(topLevelOf(native));
        }
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_connection.root()), nullptr);
    if (tree == nullptr) {
        return;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // Bottom to top: the topmost child shown that is another application's.
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int index = 0; index < count; ++index) {
        cookies.push_back(xcb_get_window_attributes(c, children[index]));
    }
    std::uint32_t below = XCB_WINDOW_NONE;
    for (int index = 0; index < count; ++index) {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(c, cookies[std::size_t(index)], nullptr);
        const bool shown = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE
            && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
        std::free(attributes);
        const std::uint32_t child = children[index];
        if (shown && marks.count(child) == 0 && own.count(child) == 0) {
            below = child;
        }
    }
    std::free(tree);
    for (const std::uint32_t mark : marks) {
        if (below == XCB_WINDOW_NONE) {
            const std::uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(ours, mark, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        } else {
            const std::uint32_t values[] = { below, XCB_STACK_MODE_ABOVE };
            xcb_configure_window(
                ours, mark, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    }
    xcb_flush(ours);
}

} // namespace plim
