#include "app/settings/SettingsWindow.h"

#include "app/control/AppEnvironment.h"
#include "app/foundation/Theme.h"
#include "app/settings/ExcludedAppPicker.h"
#include "app/settings/SettingsView.h"
#include "effects/EffectsEnvironment.h"
#include "platform/Scheduler.h"
#include "platform/Workspace.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace plim {

SettingsWindow::SettingsWindow(AppEnvironment& env, std::function<void()> showGettingStarted, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_workspace(env.platform().workspace)
    , m_motion(env.effects().clock, env.effects().scheduler.main(), env.effects().preferences)
    , m_model(env, std::move(showGettingStarted))
{
    setWindowTitle(title);
    setAccessibleName(title);
    setFixedSize(int(Theme::settingsWindowSize.width), int(Theme::settingsWindowSize.height));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(m_model, m_motion, QCoreApplication::applicationVersion(), this);
    layout->addWidget(m_view);
    m_model.chooseApplications = [this](const std::vector<ExcludedAppChoice>& choices) {
        return ExcludedAppPicker::choose(choices, this);
    };
}

SettingsWindow::~SettingsWindow()
{
    // The pages hold the model by reference and end a recording on it as they are hidden, which
    // the window's own teardown would do after its members are gone: take them down first.
    delete m_view;
    m_view = nullptr;
}

void SettingsWindow::open(SettingsTab tab)
{
    m_model.setTab(tab);
    m_model.refresh();
    if (!m_placed) {
        m_placed = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // The content is placed, so the window manager's frame goes around it evenly.
            QRect content(QPoint(), size());
            content.moveCenter(screen->availableGeometry().center());
            setGeometry(content);
        }
    }
    show();
    raise();
    if (QWindow* handle = windowHandle()) {
        m_workspace.bringToFront(*handle);
    }
}

void SettingsWindow::closeEvent(QCloseEvent* event)
{
    m_model.shortcuts().stopRecording();
    hide();
    event->ignore();
}

void SettingsWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        m_model.shortcuts().stopRecording();
    }
    QWidget::changeEvent(event);
}

} // namespace plim
