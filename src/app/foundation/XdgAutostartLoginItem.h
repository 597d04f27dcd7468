#pragma once

#include "app/foundation/LoginItem.h"

#include <QString>

namespace plim {

// The login item as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/<id>.desktop, which the
// desktop session reads at login. Its Exec= line names the program by its absolute path, quoted
// by the Desktop Entry rules, so the session runs it directly and no shell ever reads it.
//
// An entry needs no approval: the status is enabled while our entry is there and not switched
// off (Hidden=true, or X-GNOME-Autostart-enabled=false, as session settings do), notFound when
// the program is not an executable file, else notRegistered.
class XdgAutostartLoginItem final : public LoginItem {
public:
    // `configHome` is $XDG_CONFIG_HOME; `programPath` the absolute path of the program to start.
    XdgAutostartLoginItem(
        QString configHome, QString programPath, QString desktopFileId, QString displayName);
    // Under the standard config folder, for this program ("app.plim.Plim", "Plim"); an entry of
    // the former id ("app.plim.mac") is renamed to this one's first.
    static XdgAutostartLoginItem makeDefault(const QString& programPath);

    LoginItemStatus status() const override;
    void registerItem() override;
    void unregisterItem() override;
    void openSettings() override;

    QString entryPath() const;
    // The contents registerItem() writes.
    QByteArray entryContents() const;

private:
    QString m_configHome;
    QString m_programPath;
    QString m_desktopFileId;
    QString m_displayName;
};

} // namespace plim
