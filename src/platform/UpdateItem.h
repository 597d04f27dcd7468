#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace plim {

// An update the updater found and checked: its version string (what versions are compared by),
// the version shown to the user, and its release notes when the feed names an https page.
struct UpdateItem {
    QString versionString;
    QString displayVersion;
    std::optional<QUrl> releaseNotesURL;

    bool operator==(const UpdateItem&) const = default;
};

} // namespace plim
