#pragma once

#include "app/kit/Binding.h"
#include "app/kit/SettingsRow.h"

namespace plim {

class KitSwitch;

// A settings row whose accessory is a switch bound to a value its caller owns: the switch reads
// the value, and a click (or Space or Enter on the focused switch) writes the other value
// through the binding; the caller decides what a change does. The row's title names the switch
// for assistive technologies. Main thread.
class SettingsToggleRow : public SettingsRow {
    Q_OBJECT
public:
    SettingsToggleRow(const QString& title, const std::optional<QString>& detail,
        const std::optional<QString>& symbol, Binding<bool> isOn, QWidget* parent = nullptr);

    KitSwitch* toggle() const { return m_switch; }
    // Shows the bound value again after it changed elsewhere.
    void sync();

private:
    SettingsToggleRow(const QString& title, const std::optional<QString>& detail,
        const std::optional<QString>& symbol, KitSwitch* toggle, QWidget* parent);

    KitSwitch* m_switch;
};

} // namespace plim
