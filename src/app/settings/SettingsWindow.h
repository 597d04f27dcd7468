#pragma once

#include "app/kit/KitMotion.h"
#include "app/kit/SettingsTab.h"
#include "app/settings/SettingsModel.h"

#include <QWidget>

#include <functional>

namespace plim {

class Workspace;

class AppEnvironment;
class SettingsView;

// The settings window: one ordinary window, made once and kept for the life of the program;
// closing it only hides it. It is centred on the screen at its first opening and stays where the
// user puts it after that. `open` shows it on the tab asked for, reads the history's size and the
// permissions again, and brings it to the front with the keyboard focus (on X11 through the
// window manager). Closing it or another window taking the focus ends a shortcut recording, so
// the hot keys are never left off.
//
// Main thread; the container must outlive the window.
class SettingsWindow final : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Plim Settings");

    SettingsWindow(AppEnvironment& env, std::function<void()> showGettingStarted, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    void open(SettingsTab tab);

    SettingsModel& model() { return m_model; }
    SettingsView* view() const { return m_view; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_placed = false;
    Workspace& m_workspace;
    KitMotion m_motion;
    SettingsModel m_model;
    SettingsView* m_view = nullptr;
};

} // namespace plim
