#pragma once

#include "platform/DesktopScrollSettings.h"

#include <QString>

#include <array>
#include <optional>

namespace plim {

// The desktop's natural-scrolling settings as GNOME keeps them, through GSettings: the boolean
// key "natural-scroll" of org.gnome.desktop.peripherals.mouse and .touchpad. A desktop without
// those schemas (or with a schema whose key is missing or not a boolean) keeps no setting, and
// the answer is none. The schemas are looked up once; every read asks the settings store again,
// so a change made in the desktop's settings is seen at once.
//
// Main thread only; nothing throws.
class GSettingsDesktopScrollSettings final : public DesktopScrollSettings {
public:
    enum class Store {
        desktop, // the session's own store (dconf), as the desktop's settings write it
        memory, // a private store holding each key's default, for tests
    };

    // The schemas installed on the system.
    GSettingsDesktopScrollSettings();
    // The schemas compiled into `schemaDirectory` only (none when it holds none).
    GSettingsDesktopScrollSettings(const QString& schemaDirectory, Store store);
    ~GSettingsDesktopScrollSettings() override;
    GSettingsDesktopScrollSettings(const GSettingsDesktopScrollSettings&) = delete;
    GSettingsDesktopScrollSettings& operator=(const GSettingsDesktopScrollSettings&) = delete;

    std::optional<bool> naturalScrolling(Device device) const override;

    static constexpr const char* mouseSchema = "org.gnome.desktop.peripherals.mouse";
    static constexpr const char* touchpadSchema = "org.gnome.desktop.peripherals.touchpad";
    static constexpr const char* naturalScrollKey = "natural-scroll";

private:
    void open(void* schemaSource, Store store);

    // GSettings objects (GSettings*), null where the desktop keeps no setting.
    std::array<void*, 2> m_settings {};
};

} // namespace plim
