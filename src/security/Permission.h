#pragma once

#include "model/RawEnum.h"

#include <QString>

#include <array>
#include <set>
#include <string_view>
#include <utility>

namespace plim {

// The two permissions the program asks the user for, in the order they are listed and guided.
// The permission manager calls them PermissionManager::Permission.
enum class Permission {
    accessibility, // required: reading other applications, synthetic keys, event taps
    screenRecording, // only for pictures
};

template <> struct RawValues<Permission> {
    static constexpr std::array values {
        std::pair { Permission::accessibility, std::string_view("accessibility") },
        std::pair { Permission::screenRecording, std::string_view("screenRecording") },
    };
};

using PermissionSet = std::set<Permission>;

// The name shown in the settings window and the guide.
QString permissionTitle(Permission permission);
// The sentence under the name, saying what the program does with the permission.
QString permissionExplanation(Permission permission);

} // namespace plim
