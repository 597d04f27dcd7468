#pragma once

#include "platform/Screens.h"
#include "platform/linux/X11ScreenGeometry.h"
#include "platform/linux/X11WindowList.h"

#include <QPointer>
#include <QWindow>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace plim {

class X11Connection;
class X11OverlayPixels;
class X11RootEvents;

// The displays and windows of an X11 desktop. Monitors come from RandR (the primary one first),
// visible frames from the window manager's work area (_NET_WORKAREA of the current workspace),
// the scale from Qt's device pixel ratio of the primary screen (1 without a Qt GUI application);
// the window list from X11WindowList, less our registered overlays.
//
// X11 has one work area for the whole display, so a panel on a second monitor shrinks only that
// monitor's part of it when the window manager computes it so. The arrangement is read once and
// kept until the root window says it changed (RandR, the work area, the current workspace), so
// the pointer's conversions and the overlays' frames cost no round trip; the window list is read
// afresh at every call. Queries may come from any thread; the overlay registry and observation
// are main-thread only.
class X11Screens final : public Screens {
public:
    X11Screens(const X11Connection& connection, X11RootEvents& events);
    ~X11Screens() override;
    X11Screens(const X11Screens&) = delete;
    X11Screens& operator=(const X11Screens&) = delete;

    std::vector<Screen> screens() const override;
    std::vector<WindowInfo> windowList(WindowListScope scope, DesktopElements desktopElements) const override;
    ObserverToken observeScreenChanges(std::function<void()> handler) override;
    void registerOverlayWindow(QWindow& window) override;
    void unregisterOverlayWindow(QWindow& window) override;
    bool putOverlayPixels(
        QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown) override;
    void releaseOverlayPixels(QWindow& window) override;
    bool keepOverlayPixels(
        QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape) override;
    bool showKeptOverlayPixels(QWindow& window, int frame) override;
    void forgetKeptOverlayPixels(QWindow& window) override;
    bool crawlOverlayPixels(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period) override;
    std::optional<int> stopOverlayCrawl(QWindow& window) override;

    // The arrangement as last read, for the other X11 backends.
    X11ScreenGeometry geometry() const;
    // The registered overlay windows that still exist. Main thread.
    std::vector<QWindow*> overlayWindows() const;
    bool isOverlayWindow(const QWindow& window) const;
    // What puts pictures on our windows, made at the first call (Qt's connection exists by
    // then). Main thread.
    X11OverlayPixels& pixels();

private:
    void refreshScale();
    std::vector<X11Monitor> readMonitors() const;
    std::optional<QRect> readWorkArea() const;

    const X11Connection& m_connection;
    X11RootEvents& m_events;
    X11WindowList m_windowList;
    int m_listener = -1;
    std::atomic<double> m_scale { 1 };
    mutable std::mutex m_geometryMutex;
    mutable std::optional<X11ScreenGeometry> m_geometry;
    mutable std::mutex m_overlayMutex;
    std::map<QWindow*, std::pair<QPointer<QWindow>, std::uint32_t>> m_overlays;
    // Made at the first picture put on an overlay (Qt's connection exists by then).
    std::unique_ptr<X11OverlayPixels> m_pixels;
    std::shared_ptr<std::map<int, std::function<void()>>> m_observers
        = std::make_shared<std::map<int, std::function<void()>>>();
    int m_nextObserver = 0;
};

} // namespace plim
