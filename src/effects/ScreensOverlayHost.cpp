/*
 * Passes each overlay window request straight to Screens and returns its answer unchanged, holding
 * no state beyond the reference. A frame is first kept under a number, which later calls use to
 * show it; when a picture cannot be taken, the false result lets the window go back to Qt's
 * painting.
 */
#include "effects/ScreensOverlayHost.h"

#include "platform/Screens.h"

namespace plim {

void ScreensOverlayHost::registerOverlayWindow(QWindow& window)
{
    m_screens.registerOverlayWindow(window);
}

void ScreensOverlayHost::unregisterOverlayWindow(QWindow& window)
{
    m_screens.unregisterOverlayWindow(window);
}

bool ScreensOverlayHost::putOverlayPixels(
    QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
{
    return m_screens.putOverlayPixels(window, picture, changed, shown);
}

void ScreensOverlayHost::releaseOverlayPixels(QWindow& window)
{
    m_screens.releaseOverlayPixels(window);
}

// The caller chooses the number in frame and gives the same one to showKeptOverlayPixels.
bool ScreensOverlayHost::keepOverlayPixels(
    QWindow& window, int frame, const QImage& picture, const QRegion& part, const QRegion& shape)
{
    return m_screens.keepOverlayPixels(window, frame, picture, part, shape);
}

bool ScreensOverlayHost::showKeptOverlayPixels(QWindow& window, int frame)
{
    return m_screens.showKeptOverlayPixels(window, frame);
}

void ScreensOverlayHost::forgetKeptOverlayPixels(QWindow& window)
{
    m_screens.forgetKeptOverlayPixels(window);
}

bool ScreensOverlayHost::crawlOverlayPixels(QWindow& window, const std::vector<OverlayCrawlStep>& steps, double period)
{
    return m_screens.crawlOverlayPixels(window, steps, period);
}

std::optional<int> ScreensOverlayHost::stopOverlayCrawl(QWindow& window)
{
    return m_screens.stopOverlayCrawl(window);
}

// The handler is moved on to Screens, and the caller receives the token for it.
ObserverToken ScreensOverlayHost::observeScreenChanges(std::function<void()> handler)
{
    return m_screens.observeScreenChanges(std::move(handler));
}

} // namespace plim
