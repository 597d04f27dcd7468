#include "platform/linux/AtspiX11WindowStack.h"

#include <QSocketNotifier>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace plim {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// Waits on one answer. An error comes back here and is freed rather than queued as an event on
// a connection nobody reads events from: a window that vanished since the list was read answers
// every request with one.
template <typename T, typename Cookie>
Reply<T> answer(xcb_connection_t* connection, T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
    Cookie cookie)
{
    xcb_generic_error_t* error = nullptr;
    Reply<T> result(reply(connection, cookie, &error));
    std::free(error);
    return result;
}

// Made when missing: a window manager that starts after us (or a client that sets its pid
// later) uses the same atom, and one looked up only if it existed would stay "none" for good.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    const Reply<xcb_intern_atom_reply_t> reply = answer(connection, xcb_intern_atom_reply,
        xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The requests about one window of the list, all sent before any answer is waited on.
struct WindowQuestions {
    xcb_get_window_attributes_cookie_t attributes {};
    xcb_get_geometry_cookie_t geometry {};
    xcb_translate_coordinates_cookie_t origin {};
    std::optional<xcb_shape_get_rectangles_cookie_t> input;
    std::optional<xcb_get_property_cookie_t> pid;
    std::optional<xcb_get_property_cookie_t> extents;
};

// Their answers, every one taken (even those of a window an earlier one rules out) so that
// nothing is left waiting in the connection.
struct WindowAnswers {
    WindowAnswers(xcb_connection_t* connection, const WindowQuestions& asked)
        : attributes(answer(connection, xcb_get_window_attributes_reply, asked.attributes))
        , geometry(answer(connection, xcb_get_geometry_reply, asked.geometry))
        , origin(answer(connection, xcb_translate_coordinates_reply, asked.origin))
        , input(asked.input ? answer(connection, xcb_shape_get_rectangles_reply, *asked.input) : nullptr)
        , pid(asked.pid ? answer(connection, xcb_get_property_reply, *asked.pid) : nullptr)
        , extents(asked.extents ? answer(connection, xcb_get_property_reply, *asked.extents) : nullptr)
    {
    }

    Reply<xcb_get_window_attributes_reply_t> attributes;
    Reply<xcb_get_geometry_reply_t> geometry;
    Reply<xcb_translate_coordinates_reply_t> origin;
    Reply<xcb_shape_get_rectangles_reply_t> input;
    Reply<xcb_get_property_reply_t> pid;
    Reply<xcb_get_property_reply_t> extents;
};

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
    // Every map, unmap, move, resize, restacking, creation, destruction and reparenting of the
    // root's children (a window manager's frames among them), and every change of the root's
    // properties (_NET_CLIENT_LIST_STACKING among them), tell the kept stack it may be stale.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &rootEvents);
}

AtspiX11WindowStack::~AtspiX11WindowStack()
{
    m_notices.reset();
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

std::vector<AtspiStackedWindow> AtspiX11WindowStack::frontToBack()
{
    if (m_connection == nullptr) {
        return {};
    }
    // Called on every hit test from the desktop, so it costs one round trip while nothing changed
    // and two when something did, whatever the number of windows: both lists asked at once, then
    // every question about every window sent before any answer is waited on.
    std::optional<xcb_get_property_cookie_t> listCookie;
    if (m_stackingAtom != XCB_ATOM_NONE) {
        listCookie = xcb_get_property(m_connection, 0, m_root, m_stackingAtom, XCB_ATOM_WINDOW, 0, 65536);
    }
    const xcb_query_tree_cookie_t treeCookie = xcb_query_tree(m_connection, m_root);
    // Bottom to top, as both lists come.
    std::vector<xcb_window_t> stacked;
    if (listCookie) {
        const Reply<xcb_get_property_reply_t> list = answer(m_connection, xcb_get_property_reply, *listCookie);
        if (list && list->format == 32) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            stacked.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        }
    }
    if (stacked.empty()) {
        const Reply<xcb_query_tree_reply_t> tree = answer(m_connection, xcb_query_tree_reply, treeCookie);
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            stacked.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    } else {
        xcb_discard_reply(m_connection, treeCookie.sequence);
    }

    // The server sends a client its events and answers in the order it makes them: an event of
    // any change it carried out before it answered the list came in ahead of that answer, so a
    // window moved just before this call is not missed. Which event it was does not matter.
    takeNotices();
    const bool changed = std::exchange(m_noticed, false) || !m_kept;
    if (xcb_connection_has_error(m_connection) != 0) {
        m_kept.reset();
        m_keptList.clear();
        return {};
    }
    if (changed || stacked != m_keptList) {
        m_kept = read(stacked);
        m_keptList = std::move(stacked);
    }
    return *m_kept;
}

void AtspiX11WindowStack::takeNotices()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        std::free(event);
        m_noticed = true;
    }
}

void AtspiX11WindowStack::followChanges()
{
    if (m_connection == nullptr || m_notices) {
        return;
    }
    m_notices = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notices.get(), &QSocketNotifier::activated, [this] {
        // Noted for the next hit test, which then reads afresh.
        takeNotices();
        if (xcb_connection_has_error(m_connection) != 0) {
            // A broken connection stays readable: it is not watched any longer.
            m_notices->setEnabled(false);
        }
    });
}

void AtspiX11WindowStack::stopFollowingChanges()
{
    m_notices.reset();
}

std::vector<AtspiStackedWindow> AtspiX11WindowStack::read(const std::vector<xcb_window_t>& stacked)
{
    // Selected before any question about a window, so that a change the answers miss comes as an
    // event: its moves, resizes, maps and unmaps (a window manager's client is not among the
    // root's children), its properties (_NET_WM_PID, _NET_FRAME_EXTENTS) and its input shape.
    // A window that has gone answers with an error, which its other answers show as well; it is
    // discarded rather than taken for a change, so a list that still names a gone window is kept.
    const std::uint32_t windowEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    for (const xcb_window_t window : stacked) {
        xcb_discard_reply(m_connection,
            xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &windowEvents).sequence);
        if (m_hasShape) {
            xcb_discard_reply(m_connection, xcb_shape_select_input_checked(m_connection, window, 1).sequence);
        }
    }

    const auto property = [&](xcb_window_t window, xcb_atom_t name,
                              std::uint32_t length) -> std::optional<xcb_get_property_cookie_t> {
        if (name == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        return xcb_get_property(m_connection, 0, window, name, XCB_ATOM_CARDINAL, 0, length);
    };
    std::vector<WindowQuestions> asked;
    asked.reserve(stacked.size());
    for (auto window = stacked.rbegin(); window != stacked.rend(); ++window) {
        WindowQuestions questions;
        questions.attributes = xcb_get_window_attributes(m_connection, *window);
        questions.geometry = xcb_get_geometry(m_connection, *window);
        questions.origin = xcb_translate_coordinates(m_connection, *window, m_root, 0, 0);
        if (m_hasShape) {
            questions.input = xcb_shape_get_rectangles(m_connection, *window, XCB_SHAPE_SK_INPUT);
        }
        questions.pid = property(*window, m_pidAtom, 1);
        questions.extents = property(*window, m_frameExtentsAtom, 4);
        asked.push_back(questions);
    }

    std::vector<AtspiStackedWindow> windows;
    for (const WindowQuestions& questions : asked) {
        const WindowAnswers window(m_connection, questions);
        if (!window.attributes || window.attributes->map_state != XCB_MAP_STATE_VIEWABLE
            || window.attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY || !window.geometry || !window.origin) {
            continue;
        }
        // Our own overlays let the pointer through to what lies under them, and so does the hit
        // test; without a window manager's list they are among the root's children.
        if (window.input && window.input->rectangles_len == 0) {
            continue;
        }
        AtspiStackedWindow stackedWindow;
        stackedWindow.frame = Rect(
            window.origin->dst_x, window.origin->dst_y, window.geometry->width, window.geometry->height);
        stackedWindow.outerFrame = stackedWindow.frame;
        const xcb_get_property_reply_t* pid = window.pid.get();
        if (pid != nullptr && pid->format == 32 && xcb_get_property_value_length(pid) >= 4) {
            stackedWindow.pid = ProcessId(*static_cast<const std::uint32_t*>(xcb_get_property_value(pid)));
        }
        // Left, right, top and bottom, as the window manager sets them on the client it framed.
        const xcb_get_property_reply_t* extents = window.extents.get();
        if (extents != nullptr && extents->format == 32 && xcb_get_property_value_length(extents) >= 16) {
            const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(extents));
            const Rect& client = stackedWindow.frame;
            stackedWindow.outerFrame = Rect(client.minX() - sides[0], client.minY() - sides[2],
                client.width() + sides[0] + sides[1], client.height() + sides[2] + sides[3]);
        }
        windows.push_back(stackedWindow);
    }
    return windows;
}

} // namespace plim
