/*
 * Chooses which learned item layout fits a new item, by counting how many of the item's keys each
 * template knows.
 */
#include "capture/parser/ContainerParserTemplate.h"

namespace plim::ContainerParser {

namespace {

constexpr double coverage = 0.9;

} // namespace

const Renderer::Template* Renderer::Template::pick(
    const std::vector<Template>& templates, const QSet<QString>& itemKeys)
{
    const Template* chosen = nullptr;
    qsizetype chosenShared = -1;
    const double needed = coverage * static_cast<double>(itemKeys.size());
    for (const Template& candidate : templates) {
        qsizetype shared = 0;
        for (const QString& key : itemKeys) {
            if (candidate.keys.contains(key)) {
                ++shared;
            }
        }
        // With 11 keys, 9.9 are needed, so 10 must match. An item without keys takes the first
        // template.
        if (static_cast<double>(shared) >= needed && shared > chosenShared) {
            chosen = &candidate;
            chosenShared = shared;
        }
    }
    return chosen;
}

} // namespace plim::ContainerParser
