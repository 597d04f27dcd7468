/*
 * Builds a picture of the desktop's application windows from the X server's window tree. read()
 * takes the root's children, pairs them with the managed clients nested inside them, asks for
 * attributes, geometry and properties, and then filters and converts what came back into
 * WindowInfo records. The work goes in rounds: the requests for all windows are sent before the
 * first reply is read, so a round costs about one round trip however many windows there are. The
 * cookie vectors run parallel to the list of top-levels, so no entry may be removed from that list
 * midway. Windows can vanish between rounds, and a missing reply then drops the window or leaves a
 * default.
 */
#include "platform/linux/X11WindowList.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11WindowLayer.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace plim {

namespace {

// xcb hands out replies allocated with malloc, so they must go back through free, not delete.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Counted in 32-bit units, as xcb_get_property takes it: up to 65536 atoms, or 256 KiB, of one
// property.
constexpr std::uint32_t longLength = 1 << 16;
// Window managers nest a client a few windows deep at most; deeper chains are not followed.
constexpr int maximumDepth = 8;

// An absent property comes back with type None and format 0, so it fails the same test as a
// property of the wrong type, and a failed request (null reply) ends there too: callers see an
// empty vector in all three cases. The length is in bytes, hence the division: 16 bytes are 4
// values.
std::vector<std::uint32_t> valuesOf(xcb_get_property_reply_t* reply, std::uint32_t type)
{
    if (reply == nullptr || reply->type != type || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply) / 4);
}

// A window whose attributes or geometry could not be read keeps its place here with `window` set
// to 0, and read() skips it in its last loop.
struct TopLevel {
    std::uint32_t window = 0;
    std::uint32_t client = 0; // the window itself when it is not a frame
    bool viewable = false;
    bool overrideRedirect = false;
    QRect geometry;
};

} // namespace

X11WindowList::X11WindowList(const X11Connection& connection)
    : m_connection(connection)
{
}

std::vector<std::uint32_t> X11WindowList::managedClients() const
{
    // Without the property the result is empty, and read() then pairs no frame with a client: its
    // top-levels stand for themselves.
    const auto clients = m_connection.cardinals(m_connection.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    return clients.value_or(std::vector<std::uint32_t> {});
}

std::vector<WindowInfo> X11WindowList::read(WindowListScope scope, DesktopElements desktopElements,
    const std::set<std::uint32_t>& excluded, const ToAccessibility& toAccessibility) const
{
    if (!m_connection.isValid()) {
        return {};
    }
    xcb_connection_t* c = m_connection.connection();
    const std::uint32_t root = m_connection.root();

    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    std::vector<TopLevel> topLevels;
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        // The window starts as its own client; the frame walk below replaces that where a managed
        // client is found inside.
        topLevels.push_back(TopLevel { children[index], children[index] });
    }

    // Which top-level frames which client: walk each client up to the root's child, all clients
    // one level per round trip.
    std::map<std::uint32_t, std::uint32_t> clientOfTopLevel;
    {
        // Example: client C sits in frame F, a child of the root. The first round finds F as C's
        // parent and carries (C, F) on; the second finds the root as F's parent and records F ->
        // C. An unframed client has the root as its parent at once and is recorded as its own
        // top-level.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> walking; // (client, current)
        for (const std::uint32_t client : managedClients()) {
            walking.emplace_back(client, client);
        }
        for (int depth = 0; depth < maximumDepth && !walking.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (const auto& [client, current] : walking) {
                cookies.push_back(xcb_query_tree(c, current));
            }
            std::vector<std::pair<std::uint32_t, std::uint32_t>> next;
            for (std::size_t index = 0; index < walking.size(); ++index) {
                const Reply<xcb_query_tree_reply_t> reply(xcb_query_tree_reply(c, cookies[index], nullptr));
                // A client destroyed since the list was read has no reply; it leaves the walk and
                // the others go on.
                if (!reply) {
                    continue;
                }
                if (reply->parent == root) {
                    // emplace keeps the first entry, so if two clients end in the same top-level,
                    // the one listed earlier in _NET_CLIENT_LIST stands for it.
                    clientOfTopLevel.emplace(walking[index].second, walking[index].first);
                } else if (reply->parent != 0) {
                    next.emplace_back(walking[index].first, reply->parent);
                }
            }
            walking = std::move(next);
        }
    }

    {
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_geometry_cookie_t> geometries;
        for (const TopLevel& topLevel : topLevels) {
            attributes.push_back(xcb_get_window_attributes(c, topLevel.window));
            geometries.push_back(xcb_get_geometry(c, topLevel.window));
        }
        for (std::size_t index = 0; index < topLevels.size(); ++index) {
            TopLevel& topLevel = topLevels[index];
            const Reply<xcb_get_window_attributes_reply_t> attribute(
                xcb_get_window_attributes_reply(c, attributes[index], nullptr));
            const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometries[index], nullptr));
            if (!attribute || !geometry) {
                // Marked, not erased, so that the indexes of `topLevels` still match those of the
                // cookie vectors.
                topLevel.window = 0;
                continue;
            }
            topLevel.viewable = attribute->map_state == XCB_MAP_STATE_VIEWABLE;
            topLevel.overrideRedirect = attribute->override_redirect != 0;
            topLevel.geometry = QRect(geometry->x, geometry->y, geometry->width, geometry->height);
            if (const auto found = clientOfTopLevel.find(topLevel.window); found != clientOfTopLevel.end()) {
                topLevel.client = found->second;
            }
        }
    }

    const std::uint32_t cardinalType = XCB_ATOM_CARDINAL;
    const std::uint32_t atomType = XCB_ATOM_ATOM;
    const std::uint32_t pidAtom = m_connection.atom("_NET_WM_PID");
    const std::uint32_t typeAtom = m_connection.atom("_NET_WM_WINDOW_TYPE");
    const std::uint32_t stateAtom = m_connection.atom("_NET_WM_STATE");
    const std::uint32_t opacityAtom = m_connection.atom("_NET_WM_WINDOW_OPACITY");
    const std::uint32_t extentsAtom = m_connection.atom("_GTK_FRAME_EXTENTS");
    const std::uint32_t hiddenState = m_connection.atom("_NET_WM_STATE_HIDDEN");

    // The names of the atoms the layer depends on, to hand the layer rule names, not numbers.
    std::map<std::uint32_t, QByteArray> knownNames;
    // These must cover the names X11WindowLayer tests for: names() drops an atom that is not in
    // this map, so a type added to the table there has no effect until it is listed here too.
    for (const char* name : { "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_WINDOW_TYPE_DOCK", "_NET_WM_WINDOW_TYPE_TOOLBAR",
             "_NET_WM_WINDOW_TYPE_MENU", "_NET_WM_WINDOW_TYPE_UTILITY", "_NET_WM_WINDOW_TYPE_SPLASH",
             "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
             "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_TOOLTIP",
             "_NET_WM_WINDOW_TYPE_NOTIFICATION", "_NET_WM_WINDOW_TYPE_DND", "_NET_WM_STATE_ABOVE" }) {
        knownNames.emplace(m_connection.atom(name), QByteArray(name));
    }
    // Keeps the order of the atoms, which matters for types: the layer rule takes the first one it
    // knows.
    auto names = [&](const std::vector<std::uint32_t>& atoms) {
        QList<QByteArray> list;
        for (const std::uint32_t atom : atoms) {
            if (const auto found = knownNames.find(atom); found != knownNames.end()) {
                list.append(found->second);
            }
        }
        return list;
    };

    // The requests sent for one window. They are filled by position below, so the order of the
    // members and of the initialisers has to agree.
    struct Cookies {
        xcb_get_property_cookie_t pid, type, state, opacity, frameOpacity, extents;
        xcb_get_window_attributes_cookie_t clientAttributes;
    };
    std::vector<Cookies> cookies;
    for (const TopLevel& topLevel : topLevels) {
        const std::uint32_t client = topLevel.client;
        // Most properties belong to the client, as the application sets them there. Opacity is
        // asked of the top-level as well, for the case where it is set on the frame alone.
        cookies.push_back(Cookies {
            xcb_get_property(c, 0, client, pidAtom, cardinalType, 0, 1),
            xcb_get_property(c, 0, client, typeAtom, atomType, 0, longLength),
            xcb_get_property(c, 0, client, stateAtom, atomType, 0, longLength),
            xcb_get_property(c, 0, client, opacityAtom, cardinalType, 0, 1),
            xcb_get_property(c, 0, topLevel.window, opacityAtom, cardinalType, 0, 1),
            xcb_get_property(c, 0, client, extentsAtom, cardinalType, 0, 4),
            xcb_get_window_attributes(c, client),
        });
    }

    std::vector<WindowInfo> list;
    for (std::size_t index = 0; index < topLevels.size(); ++index) {
        const TopLevel& topLevel = topLevels[index];
        const Cookies& cookie = cookies[index];
        // All replies of a window are collected before the first `continue`, since a reply nobody
        // fetches stays queued in the connection.
        const Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, cookie.pid, nullptr));
        const Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(c, cookie.type, nullptr));
        const Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, cookie.state, nullptr));
        const Reply<xcb_get_property_reply_t> opacity(xcb_get_property_reply(c, cookie.opacity, nullptr));
        const Reply<xcb_get_property_reply_t> frameOpacity(xcb_get_property_reply(c, cookie.frameOpacity, nullptr));
        const Reply<xcb_get_property_reply_t> extents(xcb_get_property_reply(c, cookie.extents, nullptr));
        const Reply<xcb_get_window_attributes_reply_t> clientAttributes(
            xcb_get_window_attributes_reply(c, cookie.clientAttributes, nullptr));
        if (topLevel.window == 0 || excluded.count(topLevel.window) != 0 || excluded.count(topLevel.client) != 0) {
            continue;
        }
        const std::vector<std::uint32_t> pids = valuesOf(pid.get(), cardinalType);
        if (pids.empty() || pids.front() == 0) {
            continue;
        }
        const std::vector<std::uint32_t> states = valuesOf(state.get(), atomType);
        // Viewable means that a window and all its ancestors are mapped. Both the top-level and
        // the client are tested, and a client that carries the hidden state counts as off screen
        // even while mapped. If the client's attributes are missing, the window is off screen.
        bool onScreen = topLevel.viewable && clientAttributes
            && clientAttributes->map_state == XCB_MAP_STATE_VIEWABLE;
        for (const std::uint32_t each : states) {
            onScreen = onScreen && each != hiddenState;
        }
        if (scope == WindowListScope::onScreenOnly && !onScreen) {
            continue;
        }
        const std::int32_t layer
            = X11WindowLayer::layer(names(valuesOf(type.get(), atomType)), names(states), topLevel.overrideRedirect);
        if (desktopElements == DesktopElements::exclude && layer == WindowLayer::desktop) {
            continue;
        }

        QRect frame = topLevel.geometry;
        const std::vector<std::uint32_t> margins = valuesOf(extents.get(), cardinalType);
        // The margins come as left, right, top, bottom, while adjusted() wants left, top, right,
        // bottom. A 1000x800 window at (0, 0) with margins 26, 26, 23, 29 becomes 948x748 at (26,
        // 23).
        if (margins.size() == 4) {
            const QRect inner = frame.adjusted(int(margins[0]), int(margins[2]), -int(margins[1]), -int(margins[3]));
            // Margins that leave nothing of the window are ignored, and the full geometry stands.
            if (inner.isValid()) {
                frame = inner;
            }
        }
        std::vector<std::uint32_t> alpha = valuesOf(opacity.get(), cardinalType);
        // The client's own opacity wins; the top-level's counts only when the client has none.
        if (alpha.empty()) {
            alpha = valuesOf(frameOpacity.get(), cardinalType);
        }

        WindowInfo info;
        // The number is the client's, while the bounds come from the top-level, so the two
        // describe different X windows when a window is framed.
        info.windowNumber = topLevel.client;
        info.ownerPID = ProcessId(pids.front());
        info.bounds = toAccessibility(frame);
        info.layer = layer;
        // The property spans the whole 32-bit range: 0xffffffff is 1.0 and 0x7fffffff about 0.5.
        // No property means opaque.
        info.alpha = alpha.empty() ? 1.0 : double(alpha.front()) / double(0xffffffffu);
        info.title = m_connection.windowTitle(topLevel.client);
        info.isOnScreen = onScreen;
        list.push_back(std::move(info));
    }
    return std::vector<WindowInfo>(list.rbegin(), list.rend());
}

} // namespace plim
