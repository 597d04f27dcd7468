#pragma once

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/OverlayHost.h"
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
    class Host final : public OverlayHost {
    public:
        explicit Host(Screens& screens)
            : m_screens(screens)
        {
        }
        void registerOverlayWindow(QWindow& window) override;
        void unregisterOverlayWindow(QWindow& window) override;
        bool putOverlayPixels(
            QWindow& window, const QImage& picture, const QRegion& changed, const QRegion& shown) override;
        void releaseOverlayPixels(QWindow& window) override;
        ObserverToken observeScreenChanges(std::function<void()> handler) override;

    private:
        Screens& m_screens;
    };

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

    Host m_host;
    Preferences m_preferences;
    EffectsEnvironment m_environment;
};

} // namespace plim
