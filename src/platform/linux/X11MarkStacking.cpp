/*
 * Keeps a record of the program's shown mark windows and puts them back above the right foreign
 * window whenever the X stack may have changed. An application-wide event filter adds and drops
 * marks as their widgets show and hide; it and a listener for root property changes both lead to
 * restack(). That method gathers the marks and the program's own frames, finds a reference window
 * for each mark and sends one configure request per mark. The stack is read over X11Connection but
 * changed over Qt's connection, so the two have to be brought in step first.
 */
#include "platform/linux/X11MarkStacking.h"

#include "platform/WindowRole.h"
#include "platform/linux/X11Connection.h"
#include "platform/linux/X11RootEvents.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QVariant>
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
        // Without marks there is nothing to move, and the round trips of a restack are saved.
        if (property == m_stackingAtom && !m_marks.empty()) {
            restack();
        }
    });
}

X11MarkStacking::~X11MarkStacking()
{
    // The listener captures this object, so it has to go first. The events object is used here and
    // must therefore outlive this one.
    m_events.removeListener(m_listener);
    // The application object may already be gone at this point.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool X11MarkStacking::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The filter sees the events of every object in the application, so other types leave at once.
    // It returns false on each path, because it only watches and holds nothing back.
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
    // A QWindow gets Show and Hide events of its own; those and the events of child widgets are
    // passed over here.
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
            // Showing a mark again replaces its entry, so there is one per window.
            m_marks.insert_or_assign(window, QPointer<QWidget>(widget));
            // Put in its place before Qt maps it (mapping moves no window in the stack).
            restack();
        } else {
            // Hiding a mark does not move the others, so no restack follows.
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
    // Climbs from parent to parent until the next step would be the root: a client inside a frame
    // gives the frame, a window directly under the root gives itself.
    std::uint32_t current = window;
    // A window manager's frames nest a few levels at most.
    for (int depth = 0; depth < 8; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, current), nullptr);
        if (tree == nullptr) {
            // 0 means that the query failed, for instance because the window is already destroyed.
            // The searches for a reference window skip it.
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

bool X11MarkStacking::shown(std::uint32_t window) const
{
    xcb_connection_t* c = m_connection.connection();
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    // Viewable means that the window and all its ancestors are mapped. Input-only windows draw
    // nothing, so they do not count as shown.
    const bool viewable = attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE
        && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT;
    std::free(attributes);
    return viewable;
}

std::uint32_t X11MarkStacking::topmostOf(
    std::uint32_t pid, const std::set<std::uint32_t>& marks, const std::set<std::uint32_t>& own) const
{
    const auto clients = m_connection.cardinals(m_connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
    if (!clients) {
        return XCB_WINDOW_NONE;
    }
    // The list runs from bottom to top, so the first match from its end is the topmost.
    for (auto client = clients->rbegin(); client != clients->rend(); ++client) {
        const auto owner = m_connection.cardinals(*client, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        // The process id is a property of the client, while the stack consists of frames: the test
        // is made on the client and the answer is its frame. Clients that name no process are
        // passed over.
        if (!owner || owner->empty() || owner->front() != pid) {
            continue;
        }
        const std::uint32_t frame = topLevelOf(*client);
        if (frame != 0 && own.count(frame) == 0 && marks.count(frame) == 0 && shown(frame)) {
            return frame;
        }
    }
    return XCB_WINDOW_NONE;
}

std::uint32_t X11MarkStacking::topmostOther(
    const std::set<std::uint32_t>& marks, const std::set<std::uint32_t>& own) const
{
    xcb_connection_t* c = m_connection.connection();
    // Where a window manager lists its clients bottom to top, the topmost one of another
    // application, in its frame: the window manager keeps windows of its own above the frames.
    if (const auto clients = m_connection.cardinals(m_connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW)) {
        for (auto client = clients->rbegin(); client != clients->rend(); ++client) {
            const std::uint32_t frame = topLevelOf(*client);
            if (frame != 0 && own.count(frame) == 0 && marks.count(frame) == 0 && shown(frame)) {
                return frame;
            }
        }
        // A list without a fitting client ends the search, since the tree below could offer the
        // window manager's own windows.
        return XCB_WINDOW_NONE;
    }
    // Without one, the topmost window shown that is not ours.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, m_connection.root()), nullptr);
    if (tree == nullptr) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    std::uint32_t below = XCB_WINDOW_NONE;
    // The server lists children from bottom to top, so the search counts down. They lie inside the
    // reply, which is why it is freed only after the loop.
    for (int index = xcb_query_tree_children_length(tree) - 1; index >= 0; --index) {
        if (marks.count(children[index]) == 0 && own.count(children[index]) == 0 && shown(children[index])) {
            below = children[index];
            break;
        }
    }
    std::free(tree);
    return below;
}

void X11MarkStacking::restack()
{
    xcb_connection_t* ours = qtConnection();
    if (ours == nullptr || m_connection.connection() == nullptr || m_marks.empty()) {
        return;
    }
    // Collected first, because both searches and the set of own windows must leave the marks out;
    // a mark could otherwise become the reference for another mark.
    std::set<std::uint32_t> marks;
    for (const auto& [window, widget] : m_marks) {
        marks.insert(std::uint32_t(window->winId()));
    }
    // Every top-level window of ours that shows, in whatever frame the window manager gave it.
    // A round trip on Qt's connection first, so that the server's tree holds what Qt just did.
    std::free(xcb_get_input_focus_reply(ours, xcb_get_input_focus(ours), nullptr));
    std::set<std::uint32_t> own;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        const auto native = std::uint32_t(window->winId());
        if (window->isVisible() && marks.count(native) == 0) {
            // Stored as frames, since the searches compare frames. Marks need no such step: they
            // bypass the window manager and get no frame.
            own.insert(topLevelOf(native));
        }
    }
    const std::uint32_t topmost = topmostOther(marks, own);
    // One answer per process id, so ten marks of the same application cost one search.
    std::map<std::uint32_t, std::uint32_t> owners;
    for (const auto& [window, widget] : m_marks) {
        const QVariant owner = widget ? widget->property(markOwnerProperty) : QVariant();
        std::uint32_t below = topmost;
        // A missing property and a value that is no number, which toUInt() turns into 0, both
        // leave the mark above the general topmost window.
        if (const auto pid = owner.toUInt(); owner.isValid() && pid > 0) {
            const auto found = owners.find(pid);
            below = found != owners.end() ? found->second : owners.emplace(pid, topmostOf(pid, marks, own)).first->second;
            if (below == XCB_WINDOW_NONE) {
                // Its application shows no window the stacking list names: as any mark.
                below = topmost;
            }
        }
        const auto mark = std::uint32_t(window->winId());
        // With no window to refer to, stacking below without a sibling sends the mark to the
        // bottom, under the program's own windows.
        if (below == XCB_WINDOW_NONE) {
            const std::uint32_t mode = XCB_STACK_MODE_BELOW;
            xcb_configure_window(ours, mark, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
        } else {
            // The values follow the mask bits from low to high, sibling before stack mode. The
            // sibling must share the mark's parent, the root, or the server refuses the request,
            // hence frames and not clients. Of several marks with the same reference, a later one
            // lands right above it and so under the earlier ones.
            const std::uint32_t values[] = { below, XCB_STACK_MODE_ABOVE };
            xcb_configure_window(
                ours, mark, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
        }
    }
    // xcb buffers requests, so without a flush the moves could wait until something else is sent.
    xcb_flush(ours);
}

} // namespace plim
