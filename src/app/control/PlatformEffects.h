#pragma once

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/ScreensOverlayHost.h"
#include "platform/Platform.h"

namespace plim {

class AccessibilityAnnouncer;
class TextMeasurer;

// The effects' view of the platform: overlay hosting and screen changes from `Screens`, the
// motion and look preferences from `Workspace`, and the announcer and text measurer the caller
// chooses. Built once by the composition root (or a test) and kept as long as every effect.
// Main thread.
class PlatformEffects {
public:
    PlatformEffects(
        const Platform& platform, AccessibilityAnnouncer& announcer, const TextMeasurer& measurer);
    PlatformEffects(const PlatformEffects&) = delete;
    PlatformEffects& operator=(const PlatformEffects&) = delete;

    EffectsEnvironment& environment() { return m_environment; }

private:
    class Preferences final : public EffectPreferences {
    public:
        explicit Preferences(Workspace& workspace)
            : m_workspace(workspace)
        {
        }
        bool accessibilityDisplayShouldReduceMotion() const override;
        std::optional<EffectAppearance> effectiveAppearance() const override;
        bool showsTranslucentWindows() const override;

    private:
        Workspace& m_workspace;
    };

    ScreensOverlayHost m_host;
    Preferences m_preferences;
    EffectsEnvironment m_environment;
};

} // namespace plim
