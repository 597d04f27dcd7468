#include "platform/linux/AtspiX11WindowStack.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace plim {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Made when missing: a window manager that starts after us (or a client that sets its pid
// later) uses the same atom, and one looked up only if it existed would stay "none" for good.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

AtspiX11WindowStack::AtspiX11WindowStack(const QByteArray& displayName)
{
    xcb_connection_t* connection
        = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        if (connection != nullptr) {
            xcb_disconnect(connection);
        }
        return;
    }
    m_connection = connection;
    m_root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    m_stackingAtom = atom(connection, "_NET_CLIENT_LIST_STACKING");
    m_pidAtom = atom(connection, "_NET_WM_PID");
    m_frameExtentsAtom = atom(connection, "_NET_FRAME_EXTENTS");
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    m_hasShape = shape != nullptr && shape->present != 0;
}

AtspiX11WindowStack::~AtspiX11WindowStack()
{
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

std::vector<AtspiStackedWindow> AtspiX11WindowStack::frontToBack()
{
    std::vector<AtspiStackedWindow> windows;
    if (m_connection == nullptr) {
        return windows;
    }
    // Bottom to top, as both lists come.
    std::vector<xcb_window_t> stacked;
    if (m_stackingAtom != XCB_ATOM_NONE) {
        const Reply<xcb_get_property_reply_t> list(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, m_root, m_stackingAtom, XCB_ATOM_WINDOW, 0, 65536), nullptr));
        if (list && list->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            stacked.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        }
    }
    if (stacked.empty()) {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            stacked.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    for (auto window = stacked.rbegin(); window != stacked.rend(); ++window) {
        const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, *window), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
            continue;
        }
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, *window), nullptr));
        const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, *window, m_root, 0, 0), nullptr));
        if (!geometry || !origin) {
            continue;
        }
        // Our own overlays let the pointer through to what lies under them, and so does the hit
        // test; without a window manager's list they are among the root's children.
        if (m_hasShape) {
            const Reply<xcb_shape_get_rectangles_reply_t> input(xcb_shape_get_rectangles_reply(
                m_connection, xcb_shape_get_rectangles(m_connection, *window, XCB_SHAPE_SK_INPUT), nullptr));
            if (input && input->rectangles_len == 0) {
                continue;
            }
        }
        AtspiStackedWindow stackedWindow;
        stackedWindow.frame = Rect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
        stackedWindow.outerFrame = stackedWindow.frame;
        // Both asked before either answer is waited for.
        const auto ask = [&](xcb_atom_t name, std::uint32_t length) -> std::optional<xcb_get_property_cookie_t> {
            if (name == XCB_ATOM_NONE) {
                return std::nullopt;
            }
            return xcb_get_property(m_connection, 0, *window, name, XCB_ATOM_CARDINAL, 0, length);
        };
        const auto answer = [&](const std::optional<xcb_get_property_cookie_t>& cookie) {
            return Reply<xcb_get_property_reply_t>(
                cookie ? xcb_get_property_reply(m_connection, *cookie, nullptr) : nullptr);
        };
        const std::optional<xcb_get_property_cookie_t> pidCookie = ask(m_pidAtom, 1);
        const std::optional<xcb_get_property_cookie_t> extentsCookie = ask(m_frameExtentsAtom, 4);
        const Reply<xcb_get_property_reply_t> pid = answer(pidCookie);
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
            stackedWindow.pid = ProcessId(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
        }
        // Left, right, top and bottom, as the window manager sets them on the client it framed.
        const Reply<xcb_get_property_reply_t> extents = answer(extentsCookie);
        if (extents && extents->format == 32 && xcb_get_property_value_length(extents.get()) >= 16) {
            const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents.get()));
            const Rect& client = stackedWindow.frame;
            stackedWindow.outerFrame = Rect(client.minX() - sides[0], client.minY() - sides[2],
                client.width() + sides[0] + sides[1], client.height() + sides[2] + sides[3]);
        }
        windows.push_back(stackedWindow);
    }
    return windows;
}

} // namespace plim
