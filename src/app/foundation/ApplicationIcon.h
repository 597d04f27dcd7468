#pragma once

#include <QIcon>
#include <QString>

#include <optional>

namespace plim {

class Workspace;

// The desktop theme's icon of an installed application, found by its desktop entry; none without
// an identifier, without an installed entry, or when the entry names no icon the theme has.
std::optional<QIcon> applicationIcon(Workspace& workspace, const std::optional<QString>& bundleIdentifier);

} // namespace plim
