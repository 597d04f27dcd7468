/*
 * Answers the effects' questions about look and motion by asking the workspace at each call, and
 * builds their environment from the platform's parts. The overlay host and the preferences go into
 * that environment, so they are initialized before it and belong to the same object.
 */
#include "app/control/PlatformEffects.h"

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

bool PlatformEffects::Preferences::showsTranslucentWindows() const
{
    return m_workspace.compositesWindows();
}

bool PlatformEffects::Preferences::accessibilityDisplayShouldReduceMotion() const
{
    return m_workspace.accessibilityDisplayShouldReduceMotion();
}

// Nothing is returned when the desktop names no appearance, leaving the choice to the effect.
std::optional<EffectAppearance> PlatformEffects::Preferences::effectiveAppearance() const
{
    const std::optional<Appearance> appearance = m_workspace.effectiveAppearance();
    if (!appearance) {
        return std::nullopt;
    }
    return *appearance == Appearance::dark ? EffectAppearance::dark : EffectAppearance::light;
}

} // namespace plim
