#pragma once

#include "effects/EffectAppearance.h"

#include <optional>

namespace plim {

// What the effects read of the desktop's preferences: the accessibility wish for less motion
// and the light or dark look. Both belong with the running-applications facility (`Workspace`);
// the effects take them through this small interface until it offers them.
//
// Main thread. Answers are taken fresh at every call and never cached by the effects, so a
// change reaches the next effect drawn. Nothing throws.
class EffectPreferences {
public:
    virtual ~EffectPreferences() = default;

    // True while the user asks the desktop to reduce motion.
    virtual bool accessibilityDisplayShouldReduceMotion() const = 0;

    // The look the application draws with; absent while it cannot be told yet (no application).
    virtual std::optional<EffectAppearance> effectiveAppearance() const = 0;

    // True while the desktop blends translucent windows with what lies below; without that, an
    // overlay shows only the pixels it draws, cut out of its window.
    virtual bool showsTranslucentWindows() const = 0;
};

} // namespace plim
