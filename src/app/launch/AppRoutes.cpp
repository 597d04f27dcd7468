#include "app/launch/AppRoutes.h"

namespace plim {

AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents)
    : m_env(env)
    , m_capture(env)
    , m_history(env)
    , m_comments(std::make_unique<CommentMode>(env, m_capture, folderEvents))
{
}

void AppRoutes::openSettings(SettingsTab tab)
{
    if (!m_settings) {
        m_settings = std::make_unique<SettingsWindow>(m_env, [this] { m_gettingStarted.open(); });
    }
    m_settings->open(tab);
}

} // namespace plim
