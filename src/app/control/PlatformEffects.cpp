#include "app/control/PlatformEffects.h"

#include "platform/Screens.h"
#include "platform/Workspace.h"

namespace plim {

PlatformEffects::PlatformEffects(
    const Platform& platform, AccessibilityAnnouncer& announcer, const TextMeasurer& measurer)
    : m_host(platform.screens)
    , m_preferences(platform.workspace)
    , m_environment { platform.clock, platform.scheduler, platform.screens, m_preferences, m_host, announcer,
        measurer }
{
}

void PlatformEffects::Host::registerOverlayWindow(QWindow& window)
{
    m_screens.registerOverlayWindow(window);
}

void PlatformEffects::Host::unregisterOverlayWindow(QWindow& window)
{
    m_screens.unregisterOverlayWindow(window);
}

bool PlatformEffects::Host::putOverlayPixels(
    QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown)
{
    return m_screens.putOverlayPixels(window, picture, changed, shown);
}

void PlatformEffects::Host::releaseOverlayPixels(QWindow& window)
{
    m_screens.releaseOverlayPixels(window);
}

ObserverToken PlatformEffects::Host::observeScreenChanges(std::function<void()> handler)
{
    return m_screens.observeScreenChanges(std::move(handler));
}

bool PlatformEffects::Preferences::showsTranslucentWindows() const
{
    return m_workspace.compositesWindows();
}

bool PlatformEffects::Preferences::accessibilityDisplayShouldReduceMotion() const
{
    return m_workspace.accessibilityDisplayShouldReduceMotion();
}

std::optional<EffectAppearance> PlatformEffects::Preferences::effectiveAppearance() const
{
    const std::optional<Appearance> appearance = m_workspace.effectiveAppearance();
    if (!appearance) {
        return std::nullopt;
    }
    return *appearance == Appearance::dark ? EffectAppearance::dark : EffectAppearance::light;
}

} // namespace plim
