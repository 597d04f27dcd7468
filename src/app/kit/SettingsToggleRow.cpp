/*
 * Makes the switch, hands it to the base row as the accessory and keeps a typed pointer to it for
 * later syncing.
 */
#include "app/kit/SettingsToggleRow.h"

#include "app/kit/KitSwitch.h"

namespace plim {

SettingsToggleRow::SettingsToggleRow(const QString& title, const std::optional<QString>& detail,
    const std::optional<QString>& symbol, Binding<bool> isOn, QWidget* parent)
    : SettingsToggleRow(title, detail, symbol, new KitSwitch(title, std::move(isOn)), parent)
{
}

// The switch must exist before the base row is built, so the public constructor creates it in the
// call and this one passes the same pointer to both.
SettingsToggleRow::SettingsToggleRow(const QString& title, const std::optional<QString>& detail,
    const std::optional<QString>& symbol, KitSwitch* toggle, QWidget* parent)
    : SettingsRow(title, detail, symbol, toggle, parent)
    , m_switch(toggle)
{
}

void SettingsToggleRow::sync()
{
    m_switch->sync();
}

} // namespace plim
