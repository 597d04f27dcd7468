/*
 * Translates a step into its number's counterpart, its two titles and its clip. The switches have
 * no default, so a compiler that checks enum switches can point out a step added without its case;
 * a new step also needs its place in allTourSteps.
 */
#include "app/onboarding/TourStep.h"

namespace plim {

std::optional<TourStep> tourStepFromRawValue(int raw)
{
    // Tested before the cast, because a negative number would become a huge index. 6 gives the
    // last step, 7 gives none.
    if (raw < 0 || raw >= int(allTourSteps.size())) {
        return std::nullopt;
    }
    // Right only while allTourSteps lists the steps in the order of their numbers.
    return allTourSteps[std::size_t(raw)];
}

QString title(TourStep step)
{
    switch (step) {
    case TourStep::aim:
        return QStringLiteral("Aim & copy");
    case TourStep::picture:
        return QStringLiteral("Add a picture");
    case TourStep::region:
        return QStringLiteral("Select a region");
    case TourStep::comment:
        return QStringLiteral("Leave comments");
    case TourStep::keys:
        return QStringLiteral("All the keys");
    case TourStep::history:
        return QStringLiteral("History");
    case TourStep::ready:
        return QStringLiteral("You're ready");
    }
    // Reached only by a value that is none of the enumerators, such as one cast from a stray
    // number; the title is then empty.
    return {};
}

QString shortTitle(TourStep step)
{
    switch (step) {
    case TourStep::aim:
        return QStringLiteral("Aim & copy");
    case TourStep::picture:
        return QStringLiteral("Picture");
    case TourStep::region:
        return QStringLiteral("Region");
    case TourStep::comment:
        return QStringLiteral("Comment");
    case TourStep::keys:
        return QStringLiteral("Keys");
    case TourStep::history:
        return QStringLiteral("History");
    case TourStep::ready:
        return QStringLiteral("Ready");
    }
    return {};
}

std::optional<QString> videoName(TourStep step)
{
    switch (step) {
    case TourStep::aim:
        return QStringLiteral("aim");
    case TourStep::picture:
        return QStringLiteral("picture");
    case TourStep::region:
        return QStringLiteral("region");
    case TourStep::comment:
        return QStringLiteral("comment");
    case TourStep::keys:
        return QStringLiteral("shortcut");
    case TourStep::history:
        return QStringLiteral("tray");
    case TourStep::ready:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace plim
