#pragma once

#include <QString>

#include <array>
#include <optional>

namespace plim {

// The seven pages of the tour, in the order they are shown; the number of a step is its position
// (0 for the first page). The order is also the order of the dots in the step bar.
enum class TourStep {
    aim = 0,
    picture = 1,
    region = 2,
    comment = 3,
    keys = 4,
    history = 5,
    ready = 6,
};

// Every step in page order.
constexpr std::array<TourStep, 7> allTourSteps {
    TourStep::aim,
    TourStep::picture,
    TourStep::region,
    TourStep::comment,
    TourStep::keys,
    TourStep::history,
    TourStep::ready,
};

constexpr int rawValue(TourStep step)
{
    return static_cast<int>(step);
}

// None outside 0...6.
std::optional<TourStep> tourStepFromRawValue(int raw);

// The page heading ("Add a picture").
QString title(TourStep step);
// The word under the step's dot ("Picture").
QString shortTitle(TourStep step);
// The stem of the clip the page plays ("shortcut" for the keys page); none for the last page,
// which shows the summary of the user's keys instead.
std::optional<QString> videoName(TourStep step);

} // namespace plim
