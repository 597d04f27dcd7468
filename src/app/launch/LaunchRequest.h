#pragma once

#include "app/kit/SettingsTab.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace plim {

// What the user asked of this start of the program, from its arguments: nothing beyond running,
// or the settings window on a page ("--settings" for the first page, "--settings=keys" for
// another; the page names are the tabs' own: plimming, keys, comments, history, scrolling,
// privacy, about). A page name the program does not know opens the first page, so a mistyped
// request still shows the window.
//
// A start that finds the program running hands its request over as one fixed message per page
// (`message`), which the running program recognises among the few it knows and never reads
// further.
class LaunchRequest {
public:
    static constexpr QLatin1StringView settingsOption { "--settings" };

    static LaunchRequest parse(const QStringList& arguments);

    const std::optional<SettingsTab>& settings() const { return m_settings; }
    // The message for the running program: plain activation without a request.
    QByteArray message() const;
    static QByteArray settingsMessage(SettingsTab tab);

private:
    std::optional<SettingsTab> m_settings;
};

} // namespace plim
