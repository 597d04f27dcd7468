#include "app/launch/AppRoutes.h"

namespace plim {

AppRoutes::AppRoutes(AppEnvironment& env) : m_capture(env), m_history(env) {}

} // namespace plim
