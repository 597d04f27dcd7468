#pragma once

#include "platform/ObserverToken.h"
#include "platform/OverlayCrawl.h"
#include "platform/Screen.h"
#include "platform/WindowInfo.h"

#include <functional>
#include <optional>
#include <vector>

class QImage;
class QRegion;
class QWindow;

namespace plim {

// Which windows a window list holds.
enum class WindowListScope {
    onScreenOnly, // the windows shown on the current workspace
    all, // also minimised ones and those on other workspaces
};

// Whether a window list holds the desktop's own background and icon windows (layer desktop).
enum class DesktopElements { include, exclude };

// The displays of the desktop and the windows on them.
//
// Threads: screens() and windowList() may be called from any thread and answer the current
// state, synchronously. The overlay registry and the change observation are main-thread only;
// change handlers run on the main queue, never inside a call to this interface. Nothing throws:
// what cannot be read is absent or empty.
class Screens {
public:
    virtual ~Screens() = default;

    // Every display; the first is the one whose top-left corner is the origin of the
    // accessibility space. Empty when no display is attached.
    virtual std::vector<Screen> screens() const = 0;

    // The windows of every application, front to back, in the accessibility space. The
    // program's own overlay windows (registerOverlayWindow) are never in the list. Empty when
    // the desktop cannot be asked.
    virtual std::vector<WindowInfo> windowList(WindowListScope scope, DesktopElements desktopElements) const = 0;

    // Calls `handler` on the main queue after the displays change (added, removed, moved,
    // rescaled, or their visible frames changed). The observation lasts as long as the token.
    virtual ObserverToken observeScreenChanges(std::function<void()> handler) = 0;

    // Records `window` as one of the program's own overlays: it is left out of window lists and
    // hidden around screen captures. The window must have its native window already and must be
    // unregistered before it is destroyed. Registering twice counts once.
    virtual void registerOverlayWindow(QWindow& window) = 0;
    virtual void unregisterOverlayWindow(QWindow& window) = 0;

    // Shows `picture` (32-bit, the size of the registered overlay `window`) on that window at
    // once, beside the toolkit's painting, where it changed (`changed`, window pixels); `shown`:
    // the pixels the window's shape lets through. From the first such picture until release, the
    // desktop keeps what the window shows and repaints it itself wherever it is exposed. False
    // where the backend cannot (the toolkit paints the window then); the default cannot.
    virtual bool putOverlayPixels(
        QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
    {
        (void)window, (void)picture, (void)changed, (void)shown;
        return false;
    }
    // Hands `window` back to the toolkit, which is told that all of it is exposed.
    virtual void releaseOverlayPixels(QWindow& window) { (void)window; }
    // Keeps the pixels of `part` of `picture` on the desktop's side as the frame number `frame`
    // of an overlay window whose pictures it shows, with `shape`, the window's shape that goes
    // with them; showKeptOverlayPixels shows them there again as putOverlayPixels would, without
    // sending them anew (the toolkit sets the shape). False where the backend cannot (the
    // default), and nothing is kept.
    virtual bool keepOverlayPixels(
        QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape)
    {
        (void)window, (void)frame, (void)picture, (void)part, (void)shape;
        return false;
    }
    virtual bool showKeptOverlayPixels(QWindow& window, int frame)
    {
        (void)window, (void)frame;
        return false;
    }
    // Drops every frame kept for `window`.
    virtual void forgetKeptOverlayPixels(QWindow& window) { (void)window; }
    // Shows the kept frames of `window` in turn, each with its shape, on the desktop's side and
    // without the program's event loop: `steps` (in the order of their instants, all within one
    // `period` of seconds), then the same steps every `period` later, until stopOverlayCrawl or
    // anything else is done to the window's pictures. False where the backend cannot (the
    // default) or a frame is not kept: nothing crawls then.
    virtual bool crawlOverlayPixels(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period)
    {
        (void)window, (void)steps, (void)period;
        return false;
    }
    // Stops the crawl of `window`: no step of it reaches the screen after this returns. The
    // frame shown now, absent when the crawl showed none (or none ran).
    virtual std::optional<int> stopOverlayCrawl(QWindow& window)
    {
        (void)window;
        return std::nullopt;
    }

    // The frame height of the first screen, 0 without screens: the H of the flip between the
    // accessibility space and the screen space.
    double firstScreenHeight() const
    {
        const std::vector<Screen> all = screens();
        return all.empty() ? 0 : all.front().frame.height();
    }
};

} // namespace plim
