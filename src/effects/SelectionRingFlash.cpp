/*
 * Shows a bordered, lightly tinted panel over a rectangle, then after the hold starts a fade from
 * the main queue and takes the panel off screen when it ends. Each flash has its own panel, kept
 * alive by its callbacks, while m_panel refers to the newest.
 */
#include "effects/SelectionRingFlash.h"

#include "effects/EffectPreferences.h"
#include "effects/EffectsEnvironment.h"
#include "effects/MotionPreferences.h"
#include "effects/OverlayPanel.h"
#include "platform/Scheduler.h"

namespace plim {

namespace {

constexpr double ringWidth = 2;
constexpr double flashRingCornerRadius = 4;
constexpr double tintOpacity = 0.08;

} // namespace

SelectionRingFlash::SelectionRingFlash(EffectsEnvironment& environment)
    : m_environment(environment)
{
}

SelectionRingFlash::~SelectionRingFlash()
{
    if (m_panel) {
        m_panel->orderOut();
    }
}

void SelectionRingFlash::flash(const EffectColor& color, const Rect& rect, double holdSeconds)
{
    if (rect.isNull()) {
        return;
    }
    if (m_panel) {
        m_panel->orderOut();
    }
    const Rect frame = rect.standardized();
    auto panel = std::make_shared<OverlayPanel>(m_environment, frame.size);
    panel->setFrame(frame);
    const std::optional<EffectAppearance> appearance = m_environment.preferences.effectiveAppearance();
    Layer& content = panel->contentLayer();
    content.setBorderColor(color.resolved(appearance));
    content.setBorderWidth(ringWidth);
    content.setCornerRadius(flashRingCornerRadius);
    content.setBackgroundColor(color.withAlpha(tintOpacity).resolved(appearance));
    m_panel = panel;
    panel->orderFrontRegardless();

    SerialQueue& main = m_environment.scheduler.main();
    // The panel is captured by value so it outlasts a newer flash or this object; alive is weak,
    // so the callback can tell whether this object still exists.
    main.postAfter(holdSeconds, [panel, alive = std::weak_ptr<char>(m_alive), this, &main] {
        PLIM_ASSERT_ON_QUEUE(main);
        PanelAnimation fade;
        fade.duration = MotionPreferences::flashFadeDuration;
        fade.alpha = 0;
        panel->animate(fade, [panel, alive, this] {
            panel->orderOut();
            // The lock has to be tested before m_panel is read, and the comparison keeps an older
            // fade from clearing a newer flash.
            if (alive.lock() && m_panel == panel) {
                m_panel.reset();
            }
        });
    });
}

} // namespace plim
