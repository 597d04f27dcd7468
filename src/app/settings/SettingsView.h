#pragma once

#include "app/kit/SettingsTab.h"

#include <QWidget>

namespace plim {

class KitMotion;
class SettingsModel;
class SettingsPane;
class SettingsSidebar;

// The settings window's content: the sidebar, a hairline, and the page of the selected tab,
// made afresh each time the tab changes so a page starts from its own beginning.
// Main thread; the model and motion must outlive the view.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    SettingsView(SettingsModel& model, const KitMotion& motion, const QString& version, QWidget* parent = nullptr);

    SettingsSidebar* sidebar() const { return m_sidebar; }
    SettingsPane* pane() const { return m_pane; }

private:
    void showPane(SettingsTab tab);

    SettingsModel& m_model;
    const KitMotion& m_motion;
    QString m_version;
    SettingsSidebar* m_sidebar = nullptr;
    SettingsPane* m_pane = nullptr;
};

} // namespace plim
