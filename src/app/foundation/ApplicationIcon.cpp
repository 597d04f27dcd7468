/*
 * Turns a bundle identifier into an icon in two lookups, identifier to installed path and path to
 * icon, and folds a null icon into none so that callers test one thing.
 */
#include "app/foundation/ApplicationIcon.h"

#include "platform/Workspace.h"

namespace plim {

std::optional<QIcon> applicationIcon(Workspace& workspace, const std::optional<QString>& bundleIdentifier)
{
    if (!bundleIdentifier || bundleIdentifier->isEmpty()) {
        return std::nullopt;
    }
    if (const auto installed = workspace.urlForApplication(*bundleIdentifier)) {
        QIcon icon = workspace.iconForFile(*installed);
        if (!icon.isNull()) {
            return icon;
        }
    }
    return std::nullopt;
}

} // namespace plim
