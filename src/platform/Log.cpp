/*
 * Turns a log level into a static string that needs no freeing.
 */
#include "platform/Log.h"

namespace plim {

const char* logLevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::notice:
        return "default";
    case LogLevel::error:
        return "error";
    case LogLevel::fault:
        return "fault";
    }
    // Reached only for values outside the enumerators, which read like notice.
    return "default";
}

} // namespace plim
