#pragma once

#include <cstdint>

namespace plim {

// The accessibility interface's error codes, with the numbers other code and stored logs know
// them by. A backend maps its own failures onto these; callers mostly tell apart only
// `cannotComplete` (the other application did not answer in time) and `failure`.
enum class AXError : std::int32_t {
    success = 0,
    failure = -25200,
    illegalArgument = -25201,
    invalidUIElement = -25202,
    invalidUIElementObserver = -25203,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notificationUnsupported = -25207,
    notImplemented = -25208,
    notificationAlreadyRegistered = -25209,
    notificationNotRegistered = -25210,
    apiDisabled = -25211,
    noValue = -25212,
    parameterizedAttributeUnsupported = -25213,
    notEnoughPrecision = -25214,
};

} // namespace plim
