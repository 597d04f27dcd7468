#pragma once

#include "app/settings/SidebarRow.h"

#include <QWidget>

#include <array>

namespace plim {

class KitLabel;
class SettingsModel;

// The settings window's left column: the program's mark and name, one row per tab with its
// badge, and the version at the bottom. Selecting a row (a click, or the up and down arrows while
// the list has the focus; no wrapping) sets the model's tab; the rows follow the model.
//
// Main thread. The model must outlive the sidebar.
class SettingsSidebar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 216;

    SettingsSidebar(SettingsModel& model, QString version, QWidget* parent = nullptr);

    // What a tab's row shows now: problems with a dot, the history's size as a count.
    static std::optional<SidebarRow::Badge> badge(SettingsTab tab, SettingsModel& model);
    // "Plim " and the version, or "?" without one.
    static QString versionLabel(const QString& version);

    SidebarRow* row(SettingsTab tab) const;
    // Up (-1) or down (+1) from the selected tab.
    void moveSelection(int step);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    SettingsModel& m_model;
    std::array<SidebarRow*, 7> m_rows {};
};

} // namespace plim
