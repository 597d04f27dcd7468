#pragma once

#include "app/foundation/ApplicationDirectory.h"
#include "model/DesktopEntryIndex.h"

#include <QStringList>

#include <vector>

namespace plim {

// The applications of the desktop, from their desktop entries (found as DesktopEntryIndex finds
// them), and their icons from the icon theme.
class DesktopApplicationDirectory final : public ApplicationDirectory {
public:
    struct Installed {
        QString identifier; // the desktop-file id
        QString name; // in the user's language when the entry has it

        bool operator==(const Installed&) const = default;
    };

    // `dataDirectories` in order of precedence.
    explicit DesktopApplicationDirectory(QStringList dataDirectories);
    // $XDG_DATA_HOME (else ~/.local/share), then $XDG_DATA_DIRS (else /usr/local/share, /usr/share).
    static DesktopApplicationDirectory makeDefault();

    std::optional<QString> urlForApplication(const QString& bundleIdentifier) const override;
    QString displayName(const QString& url) const override;
    QIcon icon(const QString& url) const override;

    // The applications a user would pick from a menu: every installed entry not marked
    // NoDisplay, by id (an entry higher on the search path shadows the rest), named for
    // `locale` ("de_DE"). In the order of the search path and file names.
    std::vector<Installed> installedApplications(const QString& locale) const;

private:
    DesktopEntryIndex m_index;
};

} // namespace plim
