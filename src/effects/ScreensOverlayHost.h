#pragma once

#include "effects/OverlayHost.h"

namespace plim {

class Screens;

// The overlay host of the program's own screens facility, which registers, hides, keeps above and
// shows the pictures of overlay windows. Main thread; the screens must outlive it.
class ScreensOverlayHost final : public OverlayHost {
public:
    explicit ScreensOverlayHost(Screens& screens)
        : m_screens(screens)
    {
    }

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
    ObserverToken observeScreenChanges(std::function<void()> handler) override;

private:
    Screens& m_screens;
};

} // namespace plim
