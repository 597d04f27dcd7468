#include "platform/linux/X11Screens.h"

#include "platform/linux/X11Connection.h"
#include "platform/linux/X11OverlayPixels.h"
#include "platform/linux/X11RootEvents.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace plim {

namespace {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

X11Screens::X11Screens(const X11Connection& connection, X11RootEvents& events)
    : m_connection(connection)
    , m_events(events)
    , m_windowList(connection)
{
    refreshScale();
    const std::uint32_t workArea = m_connection.atom("_NET_WORKAREA");
    const std::uint32_t currentDesktop = m_connection.atom("_NET_CURRENT_DESKTOP");
    m_listener = m_events.addListener([this, workArea, currentDesktop](std::uint32_t changed) {
        if (changed != 0 && changed != workArea && changed != currentDesktop) {
            return;
        }
        if (changed == 0) {
            refreshScale();
        }
        {
            std::lock_guard lock(m_geometryMutex);
            m_geometry.reset();
        }
        // From a copy: a handler may end its own observation or start another.
        const auto observers = *m_observers;
        for (const auto& [id, handler] : observers) {
            if (m_observers->count(id) != 0) {
                handler();
            }
        }
    });
}

X11Screens::~X11Screens()
{
    m_events.removeListener(m_listener);
}

void X11Screens::refreshScale()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        return;
    }
    if (const QScreen* primary = QGuiApplication::primaryScreen()) {
        m_scale = primary->devicePixelRatio();
    }
}

std::vector<X11Monitor> X11Screens::readMonitors() const
{
    if (!m_connection.isValid()) {
        return {};
    }
    xcb_connection_t* c = m_connection.connection();
    std::vector<X11Monitor> monitors;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr != nullptr && randr->present != 0) {
        const Reply<xcb_randr_get_monitors_reply_t> reply(
            xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, m_connection.root(), 1), nullptr));
        if (reply) {
            for (auto each = xcb_randr_get_monitors_monitors_iterator(reply.get()); each.rem > 0;
                 xcb_randr_monitor_info_next(&each)) {
                const xcb_randr_monitor_info_t* info = each.data;
                const int outputs = xcb_randr_monitor_info_outputs_length(info);
                const std::uint32_t id
                    = outputs > 0 ? xcb_randr_monitor_info_outputs(info)[0] : std::uint32_t(info->name);
                monitors.push_back(X11Monitor {
                    id, QRect(info->x, info->y, info->width, info->height), info->primary != 0 });
            }
        }
    }
    if (monitors.empty()) {
        const Reply<xcb_get_geometry_reply_t> root(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, m_connection.root()), nullptr));
        if (root) {
            monitors.push_back(X11Monitor { 1, QRect(0, 0, root->width, root->height), true });
        }
    }
    return monitors;
}

std::optional<QRect> X11Screens::readWorkArea() const
{
    const auto areas = m_connection.cardinals(m_connection.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (!areas || areas->size() < 4) {
        return std::nullopt;
    }
    const std::uint32_t desktop
        = m_connection.cardinal(m_connection.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL).value_or(0);
    const std::size_t first = (std::size_t(desktop) * 4 + 4 <= areas->size()) ? std::size_t(desktop) * 4 : 0;
    const std::vector<std::uint32_t>& values = *areas;
    const QRect area { int(values[first]), int(values[first + 1]), int(values[first + 2]),
        int(values[first + 3]) };
    if (area.isEmpty()) {
        return std::nullopt;
    }
    return area;
}

X11ScreenGeometry X11Screens::geometry() const
{
    // Without the root window's events nothing would say when the kept arrangement is wrong.
    if (!m_events.isValid()) {
        return X11ScreenGeometry(readMonitors(), readWorkArea(), m_scale.load());
    }
    std::lock_guard lock(m_geometryMutex);
    if (!m_geometry) {
        m_geometry = X11ScreenGeometry(readMonitors(), readWorkArea(), m_scale.load());
    }
    return *m_geometry;
}

std::vector<Screen> X11Screens::screens() const
{
    return geometry().screens();
}

std::vector<WindowInfo> X11Screens::windowList(WindowListScope scope, DesktopElements desktopElements) const
{
    std::set<std::uint32_t> excluded;
    {
        std::lock_guard lock(m_overlayMutex);
        for (const auto& [window, entry] : m_overlays) {
            excluded.insert(entry.second);
        }
    }
    const X11ScreenGeometry arrangement = geometry();
    return m_windowList.read(scope, desktopElements, excluded,
        [&arrangement](const QRect& native) { return arrangement.toAccessibility(native); });
}

ObserverToken X11Screens::observeScreenChanges(std::function<void()> handler)
{
    const int id = m_nextObserver++;
    m_observers->emplace(id, std::move(handler));
    return ObserverToken([weak = std::weak_ptr<std::map<int, std::function<void()>>>(m_observers), id] {
        if (const auto observers = weak.lock()) {
            observers->erase(id);
        }
    });
}

void X11Screens::registerOverlayWindow(QWindow& window)
{
    // The native window is what the server lists; a window that has none yet gets it now.
    const auto native = std::uint32_t(window.winId());
    std::lock_guard lock(m_overlayMutex);
    m_overlays.insert_or_assign(&window, std::make_pair(QPointer<QWindow>(&window), native));
}

void X11Screens::unregisterOverlayWindow(QWindow& window)
{
    if (m_pixels) {
        m_pixels->forget(window);
    }
    std::lock_guard lock(m_overlayMutex);
    m_overlays.erase(&window);
}

bool X11Screens::putOverlayPixels(
    QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
{
    {
        std::lock_guard lock(m_overlayMutex);
        if (m_overlays.count(&window) == 0) {
            return false;
        }
    }
    return pixels().put(window, picture, changed, shown);
}

X11OverlayPixels& X11Screens::pixels()
{
    if (!m_pixels) {
        m_pixels = std::make_unique<X11OverlayPixels>();
    }
    return *m_pixels;
}

bool X11Screens::isOverlayWindow(const QWindow& window) const
{
    std::lock_guard lock(m_overlayMutex);
    return m_overlays.count(const_cast<QWindow*>(&window)) != 0;
}

void X11Screens::releaseOverlayPixels(QWindow& window)
{
    if (m_pixels) {
        m_pixels->release(window);
    }
}

bool X11Screens::keepOverlayPixels(
    QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape)
{
    return m_pixels && m_pixels->keep(window, frame, picture, part, shape);
}

bool X11Screens::showKeptOverlayPixels(QWindow& window, int frame)
{
    return m_pixels && m_pixels->showKept(window, frame);
}

void X11Screens::forgetKeptOverlayPixels(QWindow& window)
{
    if (m_pixels) {
        m_pixels->forgetKept(window);
    }
}

bool X11Screens::crawlOverlayPixels(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period)
{
    return m_pixels && m_pixels->crawl(window, steps, period);
}

std::optional<int> X11Screens::stopOverlayCrawl(QWindow& window)
{
    return m_pixels ? m_pixels->stopCrawl(window) : std::nullopt;
}

std::vector<QWindow*> X11Screens::overlayWindows() const
{
    std::lock_guard lock(m_overlayMutex);
    std::vector<QWindow*> windows;
    for (const auto& [window, entry] : m_overlays) {
        if (entry.first) {
            windows.push_back(entry.first.data());
        }
    }
    return windows;
}

} // namespace plim
