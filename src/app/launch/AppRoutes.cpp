#include "app/launch/AppRoutes.h"

namespace plim {

AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents, MenuBarCoordinator::Hooks hooks)
    : m_menuBar(std::make_unique<MenuBarCoordinator>(env, folderEvents, std::move(hooks)))
{
}

} // namespace plim
