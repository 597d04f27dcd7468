#pragma once

#include "model/Error.h"

namespace plim {

// Whether the program starts when the user logs in.
enum class LoginItemStatus {
    notRegistered,
    enabled,
    requiresApproval, // registered, waiting for the user to allow it in the desktop's settings
    notFound, // the program to start cannot be found
};

class LoginItemError : public Error {
public:
    using Error::Error;
};

// The program's entry among the programs started at login. Main thread; synchronous.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    virtual LoginItemStatus status() const = 0;
    // Throw LoginItemError with a description for the user.
    virtual void registerItem() = 0;
    virtual void unregisterItem() = 0;
    // Shows where the user allows or removes programs started at login.
    virtual void openSettings() = 0;
};

} // namespace plim
