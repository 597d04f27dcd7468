#include "app/launch/AppRoutes.h"

#include "app/control/AppEnvironment.h"
#include "app/onboarding/ProgramDesktopEntry.h"
#include "platform/Permissions.h"
#include "platform/Workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace plim {

namespace {

// Turns the Accessibility switch off and on on a background thread, answering on the main queue;
// the guide gives up waiting after its own time-out.
PermissionGuideModel::ResetEntry resetOffTheMainThread(const Platform& platform)
{
    return [&platform](std::function<void(PermissionGuideModel::ResetResult)> done) {
        Permissions& permissions = platform.permissions;
        SerialQueue& main = platform.scheduler.main();
        platform.scheduler.postBackground([&permissions, &main, done = std::move(done)] {
            const bool on = permissions.resetAccessibility();
            main.post([on, done] {
                done(on ? PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::done, {} }
                        : PermissionGuideModel::ResetResult { PermissionGuideModel::ResetResult::Kind::failed,
                              QStringLiteral("the accessibility bus stayed off") });
            });
        });
    };
}

// Looks for the applications Plim cannot read yet on a background thread, answering on the main
// queue.
PermissionGuideModel::ApplicationScan scanOffTheMainThread(const Platform& platform)
{
    return [&platform](std::function<void(UnreadableApplications::Report)> done) {
        Accessibility& accessibility = platform.accessibility;
        Workspace& workspace = platform.workspace;
        SerialQueue& main = platform.scheduler.main();
        platform.scheduler.postBackground([&accessibility, &workspace, &main, done = std::move(done)] {
            UnreadableApplications::Report report
                = UnreadableApplications::scan(accessibility, workspace, workspace.currentProcessIdentifier());
            main.post([report = std::move(report), done] { done(report); });
        });
    };
}

// Where a desktop entry written for this program goes: the per-user runtime folder.
QString runtimeFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || QDir::isRelativePath(runtime)) {
        runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    }
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/Plim");
}

} // namespace

AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents)
    : m_env(env)
    , m_guide(std::make_unique<PermissionGuideController>(env.platform(), env.permissions(), env.settings(),
          PermissionGuideController::Options {
              PermissionGuideModel::Actions { [&env] { env.relaunchApp(); }, resetOffTheMainThread(env.platform()),
                  scanOffTheMainThread(env.platform()) },
              ProgramDesktopEntry::locate(
                  env.platform().workspace, QCoreApplication::applicationFilePath(), runtimeFolder()) }))
    , m_capture(env)
    , m_history(env)
    , m_comments(std::make_unique<CommentMode>(env, m_capture, folderEvents))
{
    PermissionGuideController* guide = m_guide.get();
    m_env.setPermissionGuide(AppEnvironment::PermissionGuideRoute {
        [guide](std::optional<Permission> focus, std::function<void(bool)> completion) {
            guide->open(focus, std::move(completion));
        },
        [guide] { return guide->isOpen(); } });
}

AppRoutes::~AppRoutes()
{
    m_env.setPermissionGuide({});
}

void AppRoutes::openGuideAtFirstStart()
{
    AppSettings& settings = m_env.settings();
    if (settings.hasCompletedPermissionSetup() && m_env.permissions().accessibility() == PermissionStatus::granted) {
        return;
    }
    AppSettings* store = &settings;
    m_guide->open(std::nullopt, [store](bool) { store->setHasCompletedPermissionSetup(true); });
}

void AppRoutes::openSettings(SettingsTab tab)
{
    if (!m_settings) {
        // The guided start comes with onboarding; until then the About page's button does nothing.
        m_settings = std::make_unique<SettingsWindow>(m_env, std::function<void()>());
        AppEnvironment* env = &m_env;
        m_settings->model().openPermissionGuide = [env](Permission permission) { env->openPermissionGuide(permission); };
        m_settings->model().openAccessibilityGuide = [env] { env->openPermissionGuide(Permission::accessibility); };
    }
    m_settings->open(tab);
}

} // namespace plim
