#include "app/launch/AppRoutes.h"

namespace plim {

AppRoutes::AppRoutes(AppEnvironment& env, FolderEvents& folderEvents)
    : m_capture(env)
    , m_history(env)
    , m_comments(std::make_unique<CommentMode>(env, m_capture, folderEvents))
{
}

} // namespace plim
