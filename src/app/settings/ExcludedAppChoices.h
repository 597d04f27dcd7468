#pragma once

#include "app/foundation/DesktopApplicationDirectory.h"
#include "platform/RunningApplication.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace plim {

// One application the user may add to the applications whose copies are never recorded.
struct ExcludedAppChoice {
    QString bundleID;
    QString name;
    bool running = false;

    bool operator==(const ExcludedAppChoice&) const = default;
};

// What "Add App…" offers: the running applications and the installed ones (desktop entries), each
// identifier once, without those already excluded. Running applications come first, since the
// one the user means is most often open; each part is sorted by name (ignoring letter case),
// then by identifier. A running application without an identifier cannot be excluded and is left
// out; one without a name is named by its installed entry, else by its identifier.
std::vector<ExcludedAppChoice> excludedAppChoices(const std::vector<RunningApplication>& running,
    const std::vector<DesktopApplicationDirectory::Installed>& installed, const QStringList& excluded);

} // namespace plim
