#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace plim {

// The tabs of the settings window, in the window's order. Each pane names its own tab, which
// picks the title and subtitle of the pane's header.
enum class SettingsTab { plimming, keys, comments, history, scrolling, privacy, about };

inline constexpr std::array<SettingsTab, 7> allSettingsTabs { SettingsTab::plimming, SettingsTab::keys,
    SettingsTab::comments, SettingsTab::history, SettingsTab::scrolling, SettingsTab::privacy,
    SettingsTab::about };

// The header of a tab's pane, in the desktop's words (keys named as the user presses them).
QString settingsTabTitle(SettingsTab tab);
QString settingsTabSubtitle(SettingsTab tab);
// The tab's identity inside the program ("plimming", "keys", …; never stored), and back: none for
// any other text.
QString settingsTabRawValue(SettingsTab tab);
std::optional<SettingsTab> settingsTabFromRawValue(QStringView raw);
// The freedesktop icon name the sidebar shows beside the tab's title.
QString settingsTabSymbol(SettingsTab tab);

} // namespace plim
