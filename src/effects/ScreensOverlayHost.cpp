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

ObserverToken ScreensOverlayHost::observeScreenChanges(std::function<void()> handler)
{
    return m_screens.observeScreenChanges(std::move(handler));
}

} // namespace plim
