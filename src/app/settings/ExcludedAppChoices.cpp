/*
 * Merges two application lists in a map keyed by identifier, then drops the excluded ones and
 * sorts what is left. Running applications enter the map first, so they win over an installed
 * entry with the same identifier. The function keeps no state between calls.
 */
#include "app/settings/ExcludedAppChoices.h"

#include <algorithm>
#include <map>

namespace plim {

std::vector<ExcludedAppChoice> excludedAppChoices(const std::vector<RunningApplication>& running,
    const std::vector<DesktopApplicationDirectory::Installed>& installed, const QStringList& excluded)
{
    std::map<QString, QString> installedNames;
    for (const DesktopApplicationDirectory::Installed& entry : installed) {
        // emplace() keeps the first name when two entries share an identifier.
        installedNames.emplace(entry.identifier, entry.name);
    }
    std::map<QString, ExcludedAppChoice> byID;
    for (const RunningApplication& application : running) {
        if (application.isTerminated || !application.bundleIdentifier
            || application.bundleIdentifier->trimmed().isEmpty()) {
            continue;
        }
        const QString& id = *application.bundleIdentifier;
        QString name = application.localizedName.value_or(QString()).trimmed();
        if (name.isEmpty()) {
            const auto found = installedNames.find(id);
            name = found != installedNames.end() ? found->second : id;
        }
        // Several processes with one identifier give one choice, named after the first of them.
        byID.try_emplace(id, ExcludedAppChoice { id, name, true });
    }
    for (const DesktopApplicationDirectory::Installed& entry : installed) {
        byID.try_emplace(entry.identifier, ExcludedAppChoice { entry.identifier, entry.name, false });
    }
    std::vector<ExcludedAppChoice> choices;
    for (auto& [id, choice] : byID) {
        if (!excluded.contains(id)) {
            choices.push_back(std::move(choice));
        }
    }
    // A running "Zed" comes before an installed "Atlas". Identifiers are unique here, so the last
    // comparison settles every tie.
    std::stable_sort(choices.begin(), choices.end(), [](const ExcludedAppChoice& a, const ExcludedAppChoice& b) {
        if (a.running != b.running) {
            return a.running;
        }
        const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.bundleID < b.bundleID;
    });
    return choices;
}

} // namespace plim
