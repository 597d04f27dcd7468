#pragma once

#include "effects/ObserverToken.h"
#include "platform/OverlayCrawl.h"

#include <functional>
#include <optional>
#include <vector>

class QImage;
class QRegion;
class QWindow;

namespace plim {

// What the effects need of the desktop around their overlay windows. It belongs with the
// screens facility (`Screens`: the arrangement of displays, its changes and the on-screen window
// list) and the screen capture; the effects take it through this interface until those offer it.
//
// Main thread. Nothing throws.
class OverlayHost {
public:
    virtual ~OverlayHost() = default;

    // Records `window` as one of the program's own overlays: the desktop backend leaves it out
    // of window lists, hides it around a screen grab, and keeps it above other windows on every
    // workspace. The window must be unregistered before it is destroyed.
    virtual void registerOverlayWindow(QWindow& window) = 0;
    virtual void unregisterOverlayWindow(QWindow& window) = 0;

    // Shows `picture` on the registered `window` at once where it changed, without the toolkit's
    // painting, and keeps it on the desktop's side, which repaints the window from it wherever it
    // is exposed, until released; `shown` is what the window's shape lets through. False where
    // the desktop cannot; the toolkit paints the window then.
    virtual bool putOverlayPixels(
        QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
        = 0;
    // Hands `window`'s painting back to the toolkit.
    virtual void releaseOverlayPixels(QWindow& window) = 0;

    // Keeps the pixels of `part` of `picture` on the desktop's side, as `window`'s frame number
    // `frame`, for showKeptOverlayPixels to show again without sending them anew; for a window
    // whose pictures the desktop shows. `shape`: the window's shape with the frame, which a crawl
    // sets. False where it cannot: nothing is kept then.
    virtual bool keepOverlayPixels(
        QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape)
        = 0;
    // Shows the kept frame in its part of the window, as putOverlayPixels shows a picture that
    // changed there; false when none is kept under that number.
    virtual bool showKeptOverlayPixels(QWindow& window, int frame) = 0;
    // Drops every frame kept for `window`.
    virtual void forgetKeptOverlayPixels(QWindow& window) = 0;
    // Shows the kept frames in turn, each with its shape, on the desktop's side without waking
    // the program: `steps` (in the order of their instants, within one `period` of seconds), then
    // the same steps every `period` later, until stopOverlayCrawl or anything else is done to the
    // window's pictures. False where it cannot, or a frame is not kept.
    virtual bool crawlOverlayPixels(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period) = 0;
    // Stops the crawl at once: no step of it shows after this returns. The frame shown now; absent
    // when the crawl showed none or none ran.
    virtual std::optional<int> stopOverlayCrawl(QWindow& window) = 0;

    // Calls `handler` on the main queue after the displays change (added, removed, moved,
    // rescaled). The observation lasts as long as the token.
    virtual ObserverToken observeScreenChanges(std::function<void()> handler) = 0;
};

} // namespace plim
