#pragma once

namespace plim {

class AccessibilityAnnouncer;
class Clock;
class EffectPreferences;
class OverlayHost;
class Scheduler;
class Screens;
class TextMeasurer;

// What every effect is built on: the program's clock and scheduler (all timing goes through them,
// so tests run on virtual time), the screens, the desktop's preferences and overlay hosting, the
// screen reader's announcements and the text measurer (QtTextMeasurer in the program). The bundle
// does not own the facilities; they must outlive every effect built on it, and the overlay host
// must also outlive the scheduler's queued work (a pending fade keeps its panel until it runs).
struct EffectsEnvironment {
    Clock& clock;
    Scheduler& scheduler;
    Screens& screens;
    EffectPreferences& preferences;
    OverlayHost& overlayHost;
    AccessibilityAnnouncer& announcer;
    const TextMeasurer& textMeasurer;
};

} // namespace plim
