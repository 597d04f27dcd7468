#pragma once

#include "app/kit/KitTestSupport.h"
#include "app/support/AppFoundationFixture.h"
#include "platform/sim/SimPlatform.h"

namespace plim::test {

// What the tour's views stand on: the user's settings, the simulated desktop (keyboard layout,
// screens, pointer) and the kit's motion on virtual time.
struct TourFixture {
    TourFixture() { settingsFixture.launch(); }

    AppSettings& settings() { return *settingsFixture.settings; }
    const HotKeys& layout() { return desktop.hotKeys(); }

    SettingsFixture settingsFixture;
    sim::SimPlatform desktop;
    KitClock kit;
};

} // namespace plim::test
